// text_pass.h -- the one draw that puts a frame's held lines of text on the picture, in a shader
// of its own: each quad's corners, texture part and colour come from arrays indexed by the
// vertex. The shading is the 2D shader's for text bitmaps (render2d.cpp).
#pragma once

#include <vector>

#include "platform/render/blend.h"
#include "platform/text/text_batch.h"

class TextPass {
 public:
  // Needs a current GL 3.3 context.
  TextPass();
  ~TextPass();
  TextPass(const TextPass&) = delete;
  TextPass& operator=(const TextPass&) = delete;

  // False when the shader did not build: then no text is held or drawn.
  bool ok() const { return program_ != 0; }

  // Draws up to TextBatch::kMaxQuads quads from the texture into the target, in the 2D pass's
  // state (pass_state.h).
  void Draw(const std::vector<TextQuad>& quads, unsigned texture, const BlendState& blend,
            const PassTarget& target);

 private:
  unsigned program_ = 0;
  unsigned vao_ = 0;  // empty: the core profile draws only with one bound
  int uRects_ = -1, uUvs_ = -1, uColors_ = -1, uScreen_ = -1, uTexture_ = -1,
      uAlphaScale_ = -1, uInvert_ = -1;
};
