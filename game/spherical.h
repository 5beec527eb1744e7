// spherical.h -- a point on a sphere around a centre, for the title and chase cameras.
#pragma once

#include "kit/kit.h"

// centre + (r cos v cos h, r sin v, r cos v sin(-h)); h horizontal, v elevation, in radians.
// Computed in double precision, each component rounded to float.
Vec3 SphericalOffset(double h, double v, double r, Vec3 centre);
