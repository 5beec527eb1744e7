// spherical.cpp -- a point on a sphere around a centre.
#include "game/spherical.h"

#include <cmath>

Vec3 SphericalOffset(double h, double v, double r, Vec3 centre) {
  double x = static_cast<double>(centre.x) + r * std::cos(v) * std::cos(h);
  double y = static_cast<double>(centre.y) + r * std::sin(v);
  double z = static_cast<double>(centre.z) + r * std::cos(v) * std::sin(-h);
  return MakeVec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}
