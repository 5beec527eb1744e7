// image_file.cpp -- image files as RGBA pixels through SDL_image.
#include "platform/readers/image_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

bool ImageSizeAllowed(int64_t width, int64_t height, int maxSide) {
  const int64_t side = std::min(maxSide, kLargestImageSide);
  return width > 0 && height > 0 && width <= side && height <= side &&
         width * height <= kMostImagePixels;
}

bool ReadPngSize(const uint8_t* header, size_t length, int64_t& width, int64_t& height) {
  // The signature, then the first chunk, which must be IHDR: its length (13), its type, and
  // the width and height as big-endian 32-bit numbers.
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (length < 24 || std::memcmp(header, kSignature, 8) != 0 ||
      std::memcmp(header + 12, "IHDR", 4) != 0) {
    return false;
  }
  auto bigEndian = [&](size_t at) {
    return (int64_t{header[at]} << 24) | (int64_t{header[at + 1]} << 16) |
           (int64_t{header[at + 2]} << 8) | int64_t{header[at + 3]};
  };
  width = bigEndian(16);
  height = bigEndian(20);
  return true;
}

namespace {

// Decodes an opened file; a PNG whose header claims too many pixels is left undecoded. The
// name's extension tells SDL_image the type of files without a signature (TGA).
SDL_Surface* DecodeWithinLimits(SDL_RWops* file, const std::string& path, int maxSide) {
  uint8_t header[24];
  const size_t got = SDL_RWread(file, header, 1, sizeof header);
  int64_t width = 0, height = 0;
  if (ReadPngSize(header, got, width, height) && !ImageSizeAllowed(width, height, maxSide)) {
    std::fprintf(stderr, "tesvari: %s: %lld x %lld pixels is too large an image, not loaded\n",
                 path.c_str(), static_cast<long long>(width), static_cast<long long>(height));
    return nullptr;
  }
  if (SDL_RWseek(file, 0, RW_SEEK_SET) != 0) return nullptr;
  const size_t dot = path.rfind('.');
  return IMG_LoadTyped_RW(file, 0, dot == std::string::npos ? nullptr : path.c_str() + dot + 1);
}

}  // namespace

bool LoadRgbaImage(const std::string& path, RgbaImage& image, int maxSide) {
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (file == nullptr) return false;
  SDL_Surface* loaded = DecodeWithinLimits(file, path, maxSide);
  SDL_RWclose(file);
  if (loaded == nullptr) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) return false;
  // Formats other than PNG are checked once decoded.
  const bool sane = ImageSizeAllowed(rgba->w, rgba->h, maxSide);
  if (sane) {
    image.width = rgba->w;
    image.height = rgba->h;
    image.pixels.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
      std::memcpy(&image.pixels[static_cast<size_t>(y) * rgba->w * 4],
                  static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                  static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
  }
  SDL_FreeSurface(rgba);
  return sane;
}
