// render2d.h -- PNG images, rectangles and textured quads on the 1000 x 600 back buffer.
#pragma once

#include "platform/blend.h"

class Render2D {
 public:
  Render2D();
  ~Render2D();
};
