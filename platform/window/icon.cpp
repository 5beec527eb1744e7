// icon.cpp -- the game's window icon, drawn in code so that no file is needed for it.
#include "platform/window/icon.h"

#include <cmath>

std::vector<uint8_t> MakeGameIcon() {
  // A red ball on a dark road with a white centre line: the game in one picture.
  std::vector<uint8_t> px(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = &px[(y * 64 + x) * 4];
      const double cx = x - 31.5, cy = y - 31.5;
      const double corner = std::fmax(std::fabs(cx), std::fabs(cy));
      double r = 40, g = 44, b = 56, a = corner < 31.5 ? 255 : 0;
      if (std::fabs(cx) < 2.0 && (y / 8) % 2 == 0) r = g = b = 235;  // centre line
      const double bx = x - 40.0, by = y - 24.0, d = std::sqrt(bx * bx + by * by);
      if (d < 16.0) {
        const double shade = 0.55 + 0.45 * std::fmax(0.0, (-bx - by) / 22.0 + 0.3);
        r = 230 * shade, g = 40 * shade, b = 40 * shade;
        if (d > 14.5) r = g = b = 20;  // outline
      }
      p[0] = static_cast<uint8_t>(std::fmin(255.0, r));
      p[1] = static_cast<uint8_t>(std::fmin(255.0, g));
      p[2] = static_cast<uint8_t>(std::fmin(255.0, b));
      p[3] = static_cast<uint8_t>(a);
    }
  }
  return px;
}
