// image_file.cpp -- image files as RGBA pixels through SDL_image.
#include "platform/image_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

// Loads an image file through SDL_image, converts it to 8-bit RGBA and copies it into the caller's
// image. The image is changed only once decoding, conversion and the size check have succeeded.
bool LoadRgbaImage(const std::string& path, RgbaImage& image) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) return false;
  const bool sane = rgba->w > 0 && rgba->h > 0 && rgba->w <= 16384 && rgba->h <= 16384;
  if (sane) {
    image.width = rgba->w;
    image.height = rgba->h;
    image.pixels.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
      // Rows are copied one by one because the surface's pitch may include padding, while the
      // image's rows are packed at width * 4 bytes.
      std::memcpy(&image.pixels[static_cast<size_t>(y) * rgba->w * 4],
                  static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                  static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
  }
  SDL_FreeSurface(rgba);
  return sane;
}
