// text_batch.cpp -- a run of text quads.
#include "platform/text/text_batch.h"

// Turns a rectangle of a coverage texture into a quad with screen corners, texture coordinates and
// a colour, and tells whether one more quad fits the current run.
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

bool TextBatch::Joins(unsigned otherTexture, const BlendState& otherBlend,
                      unsigned framebuffer) const {
  // An empty run takes no quad, as its texture, blend and target mean nothing yet; 128 quads fill
  // it. Colour is not compared, since each quad carries its own.
  return !quads.empty() && texture == otherTexture && blend.mode == otherBlend.mode &&
         blend.parameter == otherBlend.parameter && target.framebuffer == framebuffer &&
         static_cast<int>(quads.size()) < kMaxQuads;
}
