// render2d.cpp -- images and rectangles as textured quads, recorded for the frame's executor
// (frame_state.h, quad_pass.h); the text bitmaps' part is in render2d_coverage.cpp.
#include "platform/render/render2d.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/render/frame_state.h"
#include "platform/render/gl_checks.h"
#include "platform/render/gl_util.h"
#include "platform/readers/image_file.h"

namespace {

// Fully transparent pixels take the colour of their visible neighbours, so that filtering at
// the edge of a shape (scaled or turned) does not pull in a dark fringe. Only visible pixels are
// read and only transparent ones written, so the picture is read as it is changed; a count of
// the visible pixels in each column of three rows lets the wide see-through areas cost one look
// at a pixel instead of nine.
void BleedIntoTransparent(RgbaImage& image) {
  const int w = image.width, h = image.height;
  uint8_t* pixels = image.pixels.data();
  auto visible = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * w + x) * 4 + 3] != 0; };
  std::vector<int> visibleInColumn(static_cast<size_t>(w) + 2, 0);  // x + 1, rows y - 1..y + 1
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      visibleInColumn[x + 1] = (y > 0 && visible(x, y - 1)) + visible(x, y) +
                               (y + 1 < h && visible(x, y + 1));
    }
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
      if (p[3] != 0 || visibleInColumn[x] + visibleInColumn[x + 1] + visibleInColumn[x + 2] == 0) {
        continue;
      }
      int sum[3] = {0, 0, 0}, n = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const uint8_t* q = &pixels[(static_cast<size_t>(ny) * w + nx) * 4];
          if (q[3] == 0) continue;
          for (int c = 0; c < 3; ++c) sum[c] += q[c];
          ++n;
        }
      }
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(sum[c] / n);
    }
  }
}

}  // namespace

Render2D::Render2D(FrameState& frame) : frame_(frame) {
  maxTextureSize_ = MaxTextureSize();
  const uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture_ = StartTextureUpload();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  CheckGLError("Render2D set-up");
}

Render2D::~Render2D() {
  // What the frame has recorded from these textures is drawn before they go.
  for (const Image& image : images_) {
    frame_.ReleaseTexture(image.texture);
    if (image.texture != 0) glDeleteTextures(1, &image.texture);
  }
  frame_.ReleaseTexture(whiteTexture_);
  if (whiteTexture_ != 0) glDeleteTextures(1, &whiteTexture_);
}

bool Render2D::ok() const { return frame_.CanDrawQuads(); }

// ---- Images ----

int Render2D::LoadImage(const std::string& path, PictureBudget* budget) {
  RgbaImage rgba;
  if (!LoadRgbaImage(path, rgba, maxTextureSize_, budget)) return -1;
  BleedIntoTransparent(rgba);

  Image image;
  image.width = rgba.width;
  image.height = rgba.height;
  // Mipmaps keep small drawings (the steering wheel at a fifth) smooth; at scale 1 the
  // full-size level is sampled on pixel centres, exactly.
  image.texture = UploadRgbaTexture(rgba.width, rgba.height, rgba.pixels.data(), GL_CLAMP_TO_EDGE);
  CheckGLError("LoadImage");
  images_.push_back(image);
  // Handles start at 1, so that a handle left at zero is never an image.
  return static_cast<int>(images_.size());
}

bool Render2D::ImageSize(int image, int& width, int& height) const {
  if (image < 1 || image > static_cast<int>(images_.size())) return false;
  const Image& found = images_[image - 1];
  width = found.width;
  height = found.height;
  return found.texture != 0;
}

void Render2D::DrawImage(int x, int y, double scale, double angle, int image, bool transparent,
                         bool mirror, const BlendState& blend) {
  int w = 0, h = 0;
  if (!ImageSize(image, w, h) || !std::isfinite(scale) || !std::isfinite(angle)) return;
  // The centre lies on the pixel grid the way an unscaled image lands on whole pixels: an
  // odd size puts the middle pixel at (x, y).
  const double cx = x + (w % 2) * 0.5, cy = y + (h % 2) * 0.5;
  const double hw = w * scale / 2.0, hh = h * scale / 2.0;
  const double c = std::cos(angle), s = std::sin(angle);
  const float u0 = mirror ? 1.0f : 0.0f, u1 = mirror ? 0.0f : 1.0f;
  // y grows downwards, so this turn is clockwise on screen for a positive angle.
  auto corner = [&](double dx, double dy, float u, float v) {
    return Corner{static_cast<float>(cx + dx * c - dy * s), static_cast<float>(cy + dx * s + dy * c),
                  u, v};
  };
  const Corner quad[4] = {corner(-hw, -hh, u0, 0.0f), corner(hw, -hh, u1, 0.0f),
                          corner(-hw, hh, u0, 1.0f), corner(hw, hh, u1, 1.0f)};
  DrawQuad(quad, images_[image - 1].texture,
           transparent ? QuadDraw::kImage : QuadDraw::kOpaqueImage, 0xFFFFFFu, blend,
           scale == 1.0 && angle == 0.0 && ScreenFillsViewport());
}

// Whether a screen pixel is a pixel of the picture drawn: the picture is the 2D screen's size
// (the game draws at that size and scales the finished picture for a larger window).
bool Render2D::ScreenFillsViewport() const {
  return frame_.target().width == kScreen2DWidth && frame_.target().height == kScreen2DHeight;
}

// ---- Rectangles ----

void Render2D::DrawRectangle(int x1, int y1, int x2, int y2, unsigned color, bool fill,
                             const BlendState& blend) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  auto band = [&](float left, float top, float right, float bottom) {
    const Corner quad[4] = {{left, top, 0.0f, 0.0f}, {right, top, 1.0f, 0.0f},
                            {left, bottom, 0.0f, 1.0f}, {right, bottom, 1.0f, 1.0f}};
    DrawQuad(quad, whiteTexture_, QuadDraw::kImage, color, blend);
  };
  const float l = x1, t = y1, r = x2, b = y2;
  const bool opaque = blend.mode == 0 || (blend.mode == 1 && blend.parameter == 255);
  if (fill && opaque) {
    // An opaque filled rectangle is a clear of that part of the picture: software GL clears
    // far faster than it shades a quad, and the race and the title each begin with one that
    // covers the whole screen. Like every 2D drawing, it leaves the depth buffer alone.
    ClearRectangle(x1, y1, x2, y2, color);
    return;
  }
  if (fill || x2 - x1 <= 2 || y2 - y1 <= 2) {
    band(l, t, r, b);
    return;
  }
  // A frame one pixel wide, inside the rectangle; the four bands do not overlap, so a
  // blended frame has the same strength all round.
  band(l, t, r, t + 1);
  band(l, b - 1, r, b);
  band(l, t + 1, l + 1, b - 1);
  band(r - 1, t + 1, r, b - 1);
}

void Render2D::ClearRectangle(int x1, int y1, int x2, int y2, unsigned color) {
  x1 = std::clamp(x1, 0, kScreen2DWidth);
  x2 = std::clamp(x2, 0, kScreen2DWidth);
  y1 = std::clamp(y1, 0, kScreen2DHeight);
  y2 = std::clamp(y2, 0, kScreen2DHeight);
  if (x1 >= x2 || y1 >= y2) return;
  // GL counts rows from the bottom.
  frame_.ClearRectangle(x1, kScreen2DHeight - y2, x2 - x1, y2 - y1,
                        ((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                        (color & 0xFF) / 255.0f);
}

// ---- The one draw, recorded ----

void Render2D::DrawQuad(const Corner (&corners)[4], unsigned texture, QuadDraw::Shade shade,
                        unsigned color, const BlendState& blend, bool onTexelCentres) {
  if (!frame_.CanDrawQuads() || texture == 0) return;
  QuadDraw quad;
  std::copy(std::begin(corners), std::end(corners), quad.corners);
  quad.texture = texture;
  quad.shade = shade;
  quad.color = color;
  quad.blend = blend;
  quad.onTexelCentres = onTexelCentres;
  frame_.RecordQuad(quad);
}
