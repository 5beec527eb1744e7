// render2d.h -- PNG images, rectangles and textured quads on the 1000 x 600 back buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/readers/picture_budget.h"
#include "platform/render/blend.h"
#include "platform/render/frame_record.h"

class FrameState;

// The screen the 2D pass draws on, in pixels: origin top-left, y down.
constexpr int kScreen2DWidth = 1000;
constexpr int kScreen2DHeight = 600;

class Render2D {
 public:
  // Needs a current GL 3.3 context: makes the white texture rectangles are drawn with. Every
  // drawing is recorded in `frame`, whose executor draws it (frame_state.h).
  explicit Render2D(FrameState& frame);
  ~Render2D();
  Render2D(const Render2D&) = delete;
  Render2D& operator=(const Render2D&) = delete;

  // False when the 2D shader did not build: then nothing is drawn.
  bool ok() const;

  // An image handle, or -1 for a missing, broken or unreadable file, or one that budget (when
  // given) does not hold.
  int LoadImage(const std::string& path, PictureBudget* budget = nullptr);
  bool ImageSize(int image, int& width, int& height) const;

  // The image centred on (x, y), scaled, turned clockwise on screen by angle radians.
  // transparent false ignores the image's alpha; mirror true flips it left to right.
  void DrawImage(int x, int y, double scale, double angle, int image, bool transparent,
                 bool mirror, const BlendState& blend);
  // From (x1, y1) to (x2, y2), the far edges excluded; unfilled draws a one-pixel frame.
  void DrawRectangle(int x1, int y1, int x2, int y2, unsigned color, bool fill,
                     const BlendState& blend);

  // Text bitmaps: two coverage channels per pixel (the glyphs, their outline), rows top
  // first. The GL texture name is returned; 0 on failure. Without coverage the texture starts
  // empty, to be filled part by part with WriteCoverage.
  unsigned CreateCoverageTexture(int width, int height, const std::vector<uint8_t>& coverage);
  unsigned CreateCoverageTexture(int width, int height);
  bool WriteCoverage(unsigned texture, int x, int y, int width, int height,
                     const std::vector<uint8_t>& coverage);
  void DeleteTexture(unsigned texture);
  // The part (partX, partY, width, height) of a coverage texture of textureWidth x
  // textureHeight texels with its top-left at (x, y), 1:1: glyphs in color (0xRRGGBB), outline
  // black. Coverage draws are held back and drawn together, in
  // their order, when anything else is drawn or read (see frame_state.h).
  void DrawCoveragePart(unsigned texture, int textureWidth, int textureHeight, int partX,
                        int partY, int width, int height, int x, int y, unsigned color,
                        const BlendState& blend);
  // Whether the texture may be drawn from by coverage drawn this frame: held back, or already
  // handed to GL. Software GL would wait for the picture's drawing before a change to it.
  bool CoverageInUse(unsigned texture);
  bool CoverageDrawnThisFrame(unsigned texture);

 private:
  // An opaque filled rectangle, drawn as a clear of that part of the picture.
  void ClearRectangle(int x1, int y1, int x2, int y2, unsigned color);
  struct Image {
    unsigned texture = 0;
    int width = 0;
    int height = 0;
  };
  using Corner = QuadDraw::Corner;

  // onTexelCentres: each pixel's centre falls on a texel's centre (an image at scale 1,
  // unturned, on whole pixels); the nearest texel is then sampled.
  void DrawQuad(const Corner (&corners)[4], unsigned texture, QuadDraw::Shade shade,
                unsigned color, const BlendState& blend, bool onTexelCentres = false);
  bool ScreenFillsViewport() const;

  FrameState& frame_;
  unsigned whiteTexture_ = 0;
  int maxTextureSize_ = 0;
  std::vector<Image> images_;
};
