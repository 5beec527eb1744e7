// blend.cpp -- the kit's blend modes on OpenGL.
#include "platform/render/blend.h"

#include <epoxy/gl.h>

#include <algorithm>

BlendState MakeBlendState(int mode, int parameter) {
  BlendState s;
  s.mode = (mode == 1 || mode == 2 || mode == 10) ? mode : 0;
  s.parameter = std::clamp(parameter, 0, 255);
  return s;
}

BlendShading ApplyBlend(const BlendState& blend) {
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  const float weight = blend.parameter / 255.0f;
  switch (blend.mode) {
    case 1:  // alpha: src x a x p + dst x (1 - a x p)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      return BlendShading{weight, 0.0f};
    case 2:  // additive: dst + src x a x p
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      return BlendShading{weight, 0.0f};
    case 10:  // inverted colour, alpha-blended with weight p
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      return BlendShading{weight, 1.0f};
    default:  // none: opaque, but the image's own alpha still cuts out its shape
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      return BlendShading{1.0f, 0.0f};
  }
}
