// canvas.h -- anti-aliased coverage masks and an RGBA canvas to paint them on.
//
// Shapes are drawn into a Mask (coverage 0..1 per pixel, overlapping shapes take the maximum),
// then a mask is painted onto the Canvas in a colour; glows are blurred masks. The canvas keeps
// straight (not premultiplied) alpha, as PNG stores it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace datagen {

struct Color {
  double r, g, b;
};

struct Point {
  double x, y;
};

class Mask {
 public:
  Mask(int width, int height) : width_(width), height_(height), v_(width * height, 0.0f) {}
  int width() const { return width_; }
  int height() const { return height_; }
  float at(int x, int y) const { return v_[y * width_ + x]; }
  void Max(int x, int y, double value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    float& cell = v_[y * width_ + x];
    if (value > cell) cell = static_cast<float>(value > 1.0 ? 1.0 : value);
  }
  // Keeps only what lies under `other` (coverage multiplied).
  void Multiply(const Mask& other);
  // Removes what lies under `other`.
  void Subtract(const Mask& other);

 private:
  int width_, height_;
  std::vector<float> v_;
};

// A round-capped line of the given half width.
void StrokeSegment(Mask& mask, Point a, Point b, double halfWidth);
void StrokePolyline(Mask& mask, const std::vector<Point>& points, double halfWidth);
void FillDisc(Mask& mask, Point centre, double radius);
void FillRing(Mask& mask, Point centre, double outerRadius, double innerRadius);
// Any simple or self-crossing polygon (even-odd), 4 x 4 samples a pixel.
void FillPolygon(Mask& mask, const std::vector<Point>& polygon);
void FillRect(Mask& mask, double x0, double y0, double x1, double y1);
// Three box blurs of the radius: close to a Gaussian.
Mask Blurred(const Mask& mask, int radius);

class Canvas {
 public:
  Canvas(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // Paints the mask over what is there, in a colour that may vary with the pixel.
  void Paint(const Mask& mask, const std::function<Color(int x, int y)>& color, double opacity = 1.0);
  void Paint(const Mask& mask, Color color, double opacity = 1.0);
  // 8-bit RGBA, rows top first; fully transparent pixels are written as black.
  std::vector<uint8_t> Rgba8() const;

 private:
  int width_, height_;
  std::vector<double> r_, g_, b_, a_;
};

// A vertical gradient from `top` at y0 to `bottom` at y1.
std::function<Color(int, int)> VerticalGradient(Color top, Color bottom, double y0, double y1);

}  // namespace datagen
