// quad_pass.h -- the 2D pass's one draw: a textured quad (an image, a band of a rectangle) in one
// small shader, its corners as uniforms. The frame's executor draws each recorded quad with it.
#pragma once

#include "platform/render/frame_record.h"

class QuadPass {
 public:
  // Needs a current GL 3.3 context.
  QuadPass();
  ~QuadPass();
  QuadPass(const QuadPass&) = delete;
  QuadPass& operator=(const QuadPass&) = delete;

  // False when the shader did not build: then no quad is drawn.
  bool ok() const { return program_ != 0; }

  // The quad into its target, in the 2D pass's state (pass_state.h).
  void Draw(const QuadDraw& quad);

 private:
  unsigned program_ = 0;
  unsigned vao_ = 0;           // empty: the core profile draws only with one bound
  unsigned pixelSampler_ = 0;  // nearest texel, for images drawn 1:1
  int uCorners_ = -1, uScreen_ = -1, uTexture_ = -1, uShade_ = -1, uColor_ = -1,
      uAlphaScale_ = -1, uInvert_ = -1;
};
