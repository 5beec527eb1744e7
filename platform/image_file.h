// image_file.h -- image files (PNG and whatever else SDL_image reads) as RGBA pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // rows top first, 4 bytes a pixel: R, G, B, A
};

// Any palette, grey, 16-bit or interlaced PNG becomes 8-bit RGBA. False for a missing, broken
// or empty file (and for images larger than 16384 pixels a side).
bool LoadRgbaImage(const std::string& path, RgbaImage& image);
