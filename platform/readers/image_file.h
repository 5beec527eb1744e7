// image_file.h -- image files as RGBA pixels: PNG, and the BMP, JPEG and TGA files that models
// made with other tools name as textures. Every kind has its size read from its header first,
// so that no file can make the game decode more pixels than the limits below; anything else
// (GIF, TIFF, WebP, ...) is not decoded at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/readers/picture_budget.h"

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

// The kinds of image file read, told by their first bytes (a TGA, which has no signature, by a
// name ending in ".tga" and a header that fits one).
enum class ImageKind { kNone, kPng, kBmp, kJpeg, kTga };

// The kind of the image file and the size its header claims; kNone when the file is none of
// the kinds read, cannot be read or its header is cut or damaged.
ImageKind ReadImageSize(const std::string& path, int64_t& width, int64_t& height);

// Any palette, grey, 16-bit or interlaced PNG becomes 8-bit RGBA, and so do the other kinds.
// False for a missing, broken or empty file, for a kind not read, for an image larger than
// ImageSizeAllowed lets through, and for one that what is left of budget (when given) does not
// hold: its size is read from its header, so a huge one is refused (with one line on stderr
// that names it) before any of it is decoded. A loaded image keeps its share of the budget.
bool LoadRgbaImage(const std::string& path, RgbaImage& image, int maxSide = kLargestImageSide,
                   PictureBudget* budget = nullptr);
