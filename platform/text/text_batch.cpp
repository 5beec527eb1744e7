// text_batch.cpp -- the held lines of text of a frame.
#include "platform/text/text_batch.h"

#include <algorithm>

TextQuad MakeTextQuad(int textureWidth, int textureHeight, int partX, int partY, int width,
                      int height, int x, int y, unsigned color) {
  TextQuad q;
  q.rect[0] = static_cast<float>(x);
  q.rect[1] = static_cast<float>(y);
  q.rect[2] = static_cast<float>(x + width);
  q.rect[3] = static_cast<float>(y + height);
  q.uv[0] = static_cast<float>(partX) / textureWidth;
  q.uv[1] = static_cast<float>(partY) / textureHeight;
  q.uv[2] = static_cast<float>(partX + width) / textureWidth;
  q.uv[3] = static_cast<float>(partY + height) / textureHeight;
  q.color[0] = ((color >> 16) & 0xFF) / 255.0f;
  q.color[1] = ((color >> 8) & 0xFF) / 255.0f;
  q.color[2] = (color & 0xFF) / 255.0f;
  q.color[3] = 1.0f;
  return q;
}

bool TextBatch::Joins(unsigned texture, const BlendState& blend, unsigned framebuffer) const {
  return !quads_.empty() && texture_ == texture && blend_.mode == blend.mode &&
         blend_.parameter == blend.parameter && target_.framebuffer == framebuffer &&
         static_cast<int>(quads_.size()) < kMaxQuads;
}

void TextBatch::Start(unsigned texture, const BlendState& blend, const TextTarget& target) {
  texture_ = texture;
  blend_ = blend;
  target_ = target;
}

std::vector<TextQuad> TextBatch::Take(unsigned long frame) {
  std::vector<TextQuad> quads;
  quads.swap(quads_);
  ForgetEarlierFrames(frame);
  if (std::find(drawnFrom_.begin(), drawnFrom_.end(), texture_) == drawnFrom_.end()) {
    drawnFrom_.push_back(texture_);
  }
  return quads;
}

bool TextBatch::DrawnFrom(unsigned texture, unsigned long frame) {
  ForgetEarlierFrames(frame);
  return std::find(drawnFrom_.begin(), drawnFrom_.end(), texture) != drawnFrom_.end();
}

void TextBatch::ForgetEarlierFrames(unsigned long frame) {
  if (drawnFrame_ != frame) {
    drawnFrom_.clear();
    drawnFrame_ = frame;
  }
}
