// frame_state.cpp -- the held-back clear at the start of a frame and the held lines of text.
#include "platform/render/frame_state.h"

#include <epoxy/gl.h>

void FrameState::RequestClear(unsigned framebuffer, int width, int height) {
  if (!text_.empty()) PrepareToDraw();
  if (discarding_ == rasterize_) {
    discarding_ = !rasterize_;
    if (discarding_) {
      glEnable(GL_RASTERIZER_DISCARD);
    } else {
      glDisable(GL_RASTERIZER_DISCARD);
    }
  }
  ++framesBegun_;
  pending_ = true;
  target_ = PassTarget{framebuffer, width, height};
  r_ = g_ = b_ = 0.0f;
}

void FrameState::DrawInto(unsigned framebuffer, int width, int height) {
  PrepareToDraw();
  target_ = PassTarget{framebuffer, width, height};
}

void FrameState::PrepareToDraw() {
  if (pending_) CarryOutClear();
  if (!text_.empty()) {
    const std::vector<TextQuad> quads = text_.Take(framesBegun_);
    textPass_.Draw(quads, text_.texture(), text_.blend(), text_.target());
  }
}

void FrameState::ClearRectangle(int x, int y, int width, int height, float r, float g,
                                float b) {
  if (CanTakeOverClear(x, y, width, height)) {
    r_ = r;
    g_ = g;
    b_ = b;
    return;
  }
  PrepareToDraw();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.framebuffer);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width, height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

bool FrameState::CanTakeOverClear(int x, int y, int width, int height) const {
  // Held text lies on the picture before the rectangle does: it is drawn over the clear first.
  return text_.empty() && pending_ && x <= 0 && y <= 0 && x + width >= target_.width &&
         y + height >= target_.height;
}

void FrameState::HoldText(unsigned texture, const BlendState& blend, const TextQuad& quad) {
  if (!text_.Joins(texture, blend, target_.framebuffer)) {
    if (!text_.empty()) PrepareToDraw();
    text_.Start(texture, blend, target_);
  }
  text_.Add(quad);
}

void FrameState::ReleaseTexture(unsigned texture) {
  if (text_.Holds(texture)) PrepareToDraw();
}

bool FrameState::TextReads(unsigned texture) {
  return text_.Holds(texture) || TextDrawnFrom(texture);
}

bool FrameState::TextDrawnFrom(unsigned texture) {
  return text_.DrawnFrom(texture, framesBegun_);
}

void FrameState::CarryOutClear() {
  pending_ = false;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.framebuffer);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(r_, g_, b_, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
