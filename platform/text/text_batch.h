// text_batch.h -- a run of text quads drawn together: quads from one coverage texture, with one
// blend mode, into one target. Plain data: the frame records runs (render/frame_record.h), the
// text pass draws each in one draw (render/text_pass.h).
#pragma once

#include <vector>

#include "platform/render/blend.h"
#include "platform/render/pass_state.h"

// One quad of a text bitmap: left, top, right, bottom in screen pixels; u, v of its top-left
// and bottom-right corners; colour (r, g, b, 1).
struct TextQuad {
  float rect[4];
  float uv[4];
  float color[4];
};

// The part (partX, partY, width, height) of a coverage texture of textureWidth x textureHeight
// texels, drawn 1:1 with its top-left at (x, y) in color 0xRRGGBB.
TextQuad MakeTextQuad(int textureWidth, int textureHeight, int partX, int partY, int width,
                      int height, int x, int y, unsigned color);

struct TextBatch {
  static constexpr int kMaxQuads = 128;  // the text shader's arrays

  // Whether a quad from that texture, blended so, into that framebuffer joins the run.
  bool Joins(unsigned texture, const BlendState& blend, unsigned framebuffer) const;

  unsigned texture = 0;
  BlendState blend;
  PassTarget target;  // the frame's picture when the run began
  std::vector<TextQuad> quads;
};
