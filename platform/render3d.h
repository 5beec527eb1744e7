// render3d.h -- models, camera, lights and the shadow map.
#pragma once

#include "platform/blend.h"

class Render3D {
 public:
  Render3D();
  ~Render3D();
};
