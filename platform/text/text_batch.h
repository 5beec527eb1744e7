// text_batch.h -- the lines of text a frame holds back to draw together: quads from one coverage
// texture, with one blend mode, into one target; and the textures the frame's text has already
// been drawn from. Plain bookkeeping: FrameState keeps the batch, TextPass draws it.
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

// Where held text is drawn: the frame's picture when its batch began.
using TextTarget = PassTarget;

class TextBatch {
 public:
  static constexpr int kMaxQuads = 128;  // the text shader's arrays

  bool empty() const { return quads_.empty(); }
  // Whether a quad from that texture, blended so, into that framebuffer joins the held ones.
  bool Joins(unsigned texture, const BlendState& blend, unsigned framebuffer) const;
  // A new batch; the quads held before must have been taken.
  void Start(unsigned texture, const BlendState& blend, const TextTarget& target);
  void Add(const TextQuad& quad) { quads_.push_back(quad); }
  // Hands the held quads over for drawing; their texture counts as drawn from in `frame`.
  std::vector<TextQuad> Take(unsigned long frame);

  unsigned texture() const { return texture_; }
  const BlendState& blend() const { return blend_; }
  const TextTarget& target() const { return target_; }
  // Held quads are drawn from the texture.
  bool Holds(unsigned texture) const { return !quads_.empty() && texture_ == texture; }
  // Text of `frame` has been handed over for drawing from the texture.
  bool DrawnFrom(unsigned texture, unsigned long frame);

 private:
  void ForgetEarlierFrames(unsigned long frame);

  std::vector<TextQuad> quads_;
  unsigned texture_ = 0;
  BlendState blend_;
  TextTarget target_;
  std::vector<unsigned> drawnFrom_;
  unsigned long drawnFrame_ = 0;
};
