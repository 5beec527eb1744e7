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

// The largest image side that is read at all unless the caller knows a smaller one (the GL
// texture limit), and the most pixels an image may have: 64 megapixels are 256 MiB as RGBA.
constexpr int kLargestImageSide = 16384;
constexpr int64_t kMostImagePixels = 64LL * 1024 * 1024;

// Whether an image of this size may be decoded: each side 1..maxSide, at most kMostImagePixels.
bool ImageSizeAllowed(int64_t width, int64_t height, int maxSide);

// The size a PNG's header claims, from its first 24 bytes. False if they are not a PNG header.
bool ReadPngSize(const uint8_t* header, size_t length, int64_t& width, int64_t& height);

// Any palette, grey, 16-bit or interlaced PNG becomes 8-bit RGBA. False for a missing, broken
// or empty file, and for an image larger than ImageSizeAllowed lets through; a PNG's size is
// read from its header, so a huge one is refused (with one line on stderr) before any of it is
// decoded.
bool LoadRgbaImage(const std::string& path, RgbaImage& image, int maxSide = kLargestImageSide);
