// icon.cpp -- the game's window icon, drawn in code so that no file is needed for it.
#include "platform/window/icon.h"

#include <cmath>
#include <cstdio>

namespace {

// The design, in units of the 64-pixel icon with y down: a dark road with a transparent edge
// half a unit wide, a dashed white centre line, and a red ball lit from the top left with a
// dark outline.
constexpr double kRoadMin = 0.5, kRoadMax = 63.5;
constexpr int kRoad[3] = {40, 44, 56};
constexpr double kLineHalfWidth = 2.0, kLineX = 32.0;
constexpr int kDash = 8;  // white for 8 units, then road for 8
constexpr int kLine = 235;
constexpr double kBallX = 40.5, kBallY = 24.5, kBallRadius = 16.0, kOutlineFrom = 14.5;
constexpr int kBall[3] = {230, 40, 40};
constexpr int kOutline = 20;

// The ball's light: a factor on its colour that grows towards the top left, linear in the
// distance along that diagonal, and never below 0.55.
double BallShade(double bx, double by) {
  return 0.55 + 0.45 * std::fmax(0.0, (-bx - by) / 22.0 + 0.3);
}

struct Rgba {
  uint8_t r, g, b, a;
};

// The design's colour at the point (u, v).
Rgba DesignColour(double u, double v) {
  const double corner = std::fmax(std::fabs(u - 32.0), std::fabs(v - 32.0));
  double r = kRoad[0], g = kRoad[1], b = kRoad[2], a = corner < kRoadMax - 32.0 ? 255 : 0;
  if (std::fabs(u - kLineX) < kLineHalfWidth && (static_cast<int>(v) / kDash) % 2 == 0) {
    r = g = b = kLine;
  }
  const double bx = u - kBallX, by = v - kBallY, d = std::sqrt(bx * bx + by * by);
  if (d < kBallRadius) {
    const double shade = BallShade(bx, by);
    r = kBall[0] * shade, g = kBall[1] * shade, b = kBall[2] * shade;
    if (d > kOutlineFrom) r = g = b = kOutline;
  }
  return {static_cast<uint8_t>(std::fmin(255.0, r)), static_cast<uint8_t>(std::fmin(255.0, g)),
          static_cast<uint8_t>(std::fmin(255.0, b)), static_cast<uint8_t>(a)};
}

// A number as SVG reads it: at most three decimals, no trailing zeros.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string s = text;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// "#rrggbb" of a colour, its channels cut to 0..255 as the pixels' are.
std::string Hex(double r, double g, double b) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::fmin(255.0, r)),
                static_cast<int>(std::fmin(255.0, g)), static_cast<int>(std::fmin(255.0, b)));
  return text;
}

std::string Rect(double x, double y, double w, double h, const std::string& fill) {
  return "  <rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(w) +
         "\" height=\"" + Number(h) + "\" fill=\"" + fill + "\"/>\n";
}

}  // namespace

std::vector<uint8_t> MakeGameIcon() { return MakeGameIcon(64); }

std::vector<uint8_t> MakeGameIcon(int size) {
  // One point per pixel at 64 (its centre, as the window's icon has always been drawn), more
  // above, so that the larger icons' edges are smooth. The transparent edge has the road's
  // colour, so plain means do not darken it.
  const int n = size / 64;
  const double unit = 64.0 / size;
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          const Rgba c = DesignColour((x + (i + 0.5) / n) * unit, (y + (j + 0.5) / n) * unit);
          sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a;
        }
      }
      uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
      for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>((sum[k] + n * n / 2) / (n * n));
    }
  }
  return px;
}

std::string MakeGameIconSvg() {
  // The ball's light as a linear gradient along the top-left diagonal, from where the factor
  // leaves its floor (at distance `from` from the centre) to the outline's inner edge. Beyond
  // its ends the gradient keeps its end colours, as the floor does.
  const double diagonal = std::sqrt(0.5);
  const double from = -0.3 * 22.0 * diagonal, to = kOutlineFrom;
  auto shade = [&](double along) { return BallShade(-along * diagonal, -along * diagonal); };
  auto ball = [&](double along) {
    return Hex(kBall[0] * shade(along), kBall[1] * shade(along), kBall[2] * shade(along));
  };
  const double outline = kBallRadius - kOutlineFrom;

  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
      "viewBox=\"0 0 64 64\">\n"
      "  <defs>\n"
      "    <linearGradient id=\"light\" gradientUnits=\"userSpaceOnUse\" x1=\"" +
      Number(kBallX - from * diagonal) + "\" y1=\"" + Number(kBallY - from * diagonal) +
      "\" x2=\"" + Number(kBallX - to * diagonal) + "\" y2=\"" + Number(kBallY - to * diagonal) +
      "\">\n"
      "      <stop offset=\"0\" stop-color=\"" + ball(from) + "\"/>\n"
      "      <stop offset=\"1\" stop-color=\"" + ball(to) + "\"/>\n"
      "    </linearGradient>\n"
      "  </defs>\n";
  svg += Rect(kRoadMin, kRoadMin, kRoadMax - kRoadMin, kRoadMax - kRoadMin,
              Hex(kRoad[0], kRoad[1], kRoad[2]));
  for (int top = 0; top < 64; top += 2 * kDash) {
    const double y0 = std::fmax(top, kRoadMin), y1 = std::fmin(top + kDash, kRoadMax);
    svg += Rect(kLineX - kLineHalfWidth, y0, 2 * kLineHalfWidth, y1 - y0,
                Hex(kLine, kLine, kLine));
  }
  svg += "  <circle cx=\"" + Number(kBallX) + "\" cy=\"" + Number(kBallY) + "\" r=\"" +
         Number(kBallRadius - outline / 2) + "\" fill=\"url(#light)\" stroke=\"" +
         Hex(kOutline, kOutline, kOutline) + "\" stroke-width=\"" + Number(outline) + "\"/>\n";
  svg += "</svg>\n";
  return svg;
}
