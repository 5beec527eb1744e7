// canvas.cpp -- coverage from distances (lines, discs) or supersampling (polygons); painting.
#include "tools/datagen/canvas.h"

#include <algorithm>
#include <cmath>

namespace datagen {
namespace {

// Turns a signed distance to the shape's edge, positive inside, into a one-pixel ramp: a pixel
// centre on the edge gets 0.5, one half a pixel inside gets 1, one half a pixel outside gets 0.
double Coverage(double distanceInside) { return std::clamp(distanceInside + 0.5, 0.0, 1.0); }

double SegmentDistance(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  // A zero-length segment takes t = 0, which avoids dividing by zero and leaves the distance to
  // point a. StrokePolyline relies on this to draw a single point as a dot.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  // Holding t to the segment's ends is what makes the caps round: beyond an end, distance is
  // measured from the end point.
  t = std::clamp(t, 0.0, 1.0);
  double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

// Cells are paired by index, so both masks must have the same width and height.
void Mask::Multiply(const Mask& other) {
  for (size_t i = 0; i < v_.size(); ++i) v_[i] *= other.v_[i];
}

void Mask::Subtract(const Mask& other) {
  for (size_t i = 0; i < v_.size(); ++i) v_[i] *= 1.0f - other.v_[i];
}

void StrokeSegment(Mask& mask, Point a, Point b, double halfWidth) {
  // The extra pixel on each side leaves room for the soft edge, which reaches half a pixel beyond
  // halfWidth.
  int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - halfWidth - 1));
  int x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + halfWidth + 1));
  int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - halfWidth - 1));
  int y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + halfWidth + 1));
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, mask.width() - 1);
  y1 = std::min(y1, mask.height() - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      mask.Max(x, y, Coverage(halfWidth - SegmentDistance({x + 0.5, y + 0.5}, a, b)));
}

void StrokePolyline(Mask& mask, const std::vector<Point>& points, double halfWidth) {
  // Neighbouring segments share a point, so their round caps fill the joint. Mask::Max keeps the
  // larger coverage, so the overlap does not build up.
  for (size_t i = 1; i < points.size(); ++i) StrokeSegment(mask, points[i - 1], points[i], halfWidth);
  if (points.size() == 1) StrokeSegment(mask, points[0], points[0], halfWidth);
}

void FillDisc(Mask& mask, Point c, double radius) { FillRing(mask, c, radius, 0.0); }

void FillRing(Mask& mask, Point c, double outer, double inner) {
  int x0 = std::max(0, static_cast<int>(c.x - outer - 2));
  int x1 = std::min(mask.width() - 1, static_cast<int>(c.x + outer + 2));
  int y0 = std::max(0, static_cast<int>(c.y - outer - 2));
  int y1 = std::min(mask.height() - 1, static_cast<int>(c.y + outer + 2));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y;
      double d = std::sqrt(dx * dx + dy * dy);
      double cover = Coverage(outer - d);
      // The hole is skipped for inner = 0, or a disc's centre would be thinned: at d = 0 the
      // second term would be only 0.5.
      if (inner > 0) cover = std::min(cover, Coverage(d - inner));
      mask.Max(x, y, cover);
    }
}

void FillPolygon(Mask& mask, const std::vector<Point>& poly) {
  if (poly.size() < 3) return;
  double minX = poly[0].x, maxX = poly[0].x, minY = poly[0].y, maxY = poly[0].y;
  for (const Point& p : poly) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  int x0 = std::max(0, static_cast<int>(std::floor(minX)));
  int x1 = std::min(mask.width() - 1, static_cast<int>(std::ceil(maxX)));
  int y0 = std::max(0, static_cast<int>(std::floor(minY)));
  int y1 = std::min(mask.height() - 1, static_cast<int>(std::ceil(maxY)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Counts how many of the pixel's 16 sample points lie inside; 8 of them give a coverage of
      // 0.5.
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
          bool in = false;
          for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            const Point& a = poly[i];
            const Point& b = poly[j];
            // Even-odd test: each edge crossed to the right of the sample flips `in`. The first
            // condition also rules out horizontal edges, so b.y - a.y is never zero in the
            // division.
            if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
              in = !in;
          }
          inside += in;
        }
      if (inside) mask.Max(x, y, inside / 16.0);
    }
}

void FillRect(Mask& mask, double x0, double y0, double x1, double y1) {
  FillPolygon(mask, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

Mask Blurred(const Mask& mask, int radius) {
  const int w = mask.width(), h = mask.height();
  std::vector<double> a(w * h), b(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) a[y * w + x] = mask.at(x, y);
  // The divisor stays the full window even at the border, where cells outside count as zero, so a
  // glow dims toward the mask's edge. Radius 2 gives 1/5.
  const double norm = 1.0 / (2 * radius + 1);
  // Each pass blurs rows from a into b, then columns from b back into a, so a holds the result
  // after every pass.
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double sum = 0;
        for (int k = -radius; k <= radius; ++k) {
          int xx = x + k;
          if (xx >= 0 && xx < w) sum += a[y * w + xx];
        }
        b[y * w + x] = sum * norm;
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double sum = 0;
        for (int k = -radius; k <= radius; ++k) {
          int yy = y + k;
          if (yy >= 0 && yy < h) sum += b[yy * w + x];
        }
        a[y * w + x] = sum * norm;
      }
  }
  Mask out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.Max(x, y, a[y * w + x]);
  return out;
}

// All four channels start at zero: a fully transparent canvas.
Canvas::Canvas(int width, int height)
    : width_(width), height_(height), r_(width * height), g_(width * height), b_(width * height),
      a_(width * height) {}

// The mask must be at least as large as the canvas and share its width, since Mask::at does not
// check bounds.
void Canvas::Paint(const Mask& mask, const std::function<Color(int, int)>& color, double opacity) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      double src = mask.at(x, y) * opacity;
      // Skipping zero coverage also keeps `out` above zero for the divisions below.
      if (src <= 0) continue;
      int i = y * width_ + x;
      Color c = color(x, y);
      // What is left of the old paint under the new. With old alpha 0.5 and src 0.5, keep is 0.25
      // and out 0.75, so the new colour weighs two thirds and the old one third.
      double keep = a_[i] * (1.0 - src);
      double out = src + keep;
      r_[i] = (c.r * src + r_[i] * keep) / out;
      g_[i] = (c.g * src + g_[i] * keep) / out;
      b_[i] = (c.b * src + b_[i] * keep) / out;
      a_[i] = out;
    }
}

void Canvas::Paint(const Mask& mask, Color color, double opacity) {
  Paint(mask, [color](int, int) { return color; }, opacity);
}

std::vector<uint8_t> Canvas::Rgba8() const {
  std::vector<uint8_t> out(width_ * height_ * 4);
  auto byte = [](double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  for (int i = 0; i < width_ * height_; ++i) {
    uint8_t alpha = byte(a_[i]);
    // Tests the rounded alpha, so a faint pixel that rounds to 0 also keeps the zeros the buffer
    // was filled with.
    if (alpha == 0) continue;
    out[i * 4 + 0] = byte(r_[i]);
    out[i * 4 + 1] = byte(g_[i]);
    out[i * 4 + 2] = byte(b_[i]);
    out[i * 4 + 3] = alpha;
  }
  return out;
}

std::function<Color(int, int)> VerticalGradient(Color top, Color bottom, double y0, double y1) {
  // Captures by value, so the returned function stays valid after this call. Rows are sampled at
  // their centres: from y0 = 0 to y1 = 10, row 4 gives t = 0.45.
  return [=](int, int y) {
    double t = std::clamp((y + 0.5 - y0) / (y1 - y0), 0.0, 1.0);
    return Color{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                 top.b + (bottom.b - top.b) * t};
  };
}

}  // namespace datagen

