// image_file.cpp -- image files as RGBA pixels: PNG through libpng, other kinds through
// SDL_image.
#include "platform/readers/image_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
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

// libpng's own handlers print "libpng error: ..." beside the game's one line for a file that
// does not load; these say nothing: the caller reports the failure.
[[noreturn]] void PngError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void PngWarning(png_structp, png_const_charp) {}

// One PNG being read; libpng's structures go with it.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

// libpng jumps back into these two on an error. Neither changes a C++ object between its jump
// point and the jump, so nothing is left half-made.
// The header, with the reading set to give 8-bit RGBA: palettes, grey, transparency chunks and
// fewer bits are expanded, 16-bit samples keep their high byte, and the file's gamma is not
// applied (the same pixels as the game has always shown).
bool ReadPngHeader(PngReader& r, std::FILE* file) {
  if (setjmp(png_jmpbuf(r.png)) != 0) return false;
  png_init_io(r.png, file);
  png_read_info(r.png, r.info);
  const int colorType = png_get_color_type(r.png, r.info);
  png_set_strip_16(r.png);
  png_set_packing(r.png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
  if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(r.png, r.info) < 8) {
    png_set_expand_gray_1_2_4_to_8(r.png);
  }
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(r.png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(r.png);
  }
  png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha yet
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  return true;
}

bool ReadPngRows(PngReader& r, png_bytep* rows) {
  if (setjmp(png_jmpbuf(r.png)) != 0) return false;
  png_read_image(r.png, rows);
  png_read_end(r.png, nullptr);
  return true;
}

// The opened PNG, whose header has been found within the size limits, as RGBA.
bool DecodePng(std::FILE* file, RgbaImage& image) {
  PngReader r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (r.png == nullptr) return false;
  r.info = png_create_info_struct(r.png);
  if (r.info == nullptr || !ReadPngHeader(r, file)) return false;
  const png_uint_32 width = png_get_image_width(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  if (width == 0 || height == 0 || png_get_rowbytes(r.png, r.info) != size_t{width} * 4) {
    return false;
  }
  RgbaImage decoded;
  decoded.width = static_cast<int>(width);
  decoded.height = static_cast<int>(height);
  decoded.pixels.resize(size_t{width} * height * 4);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = &decoded.pixels[size_t{y} * width * 4];
  if (!ReadPngRows(r, rows.data())) return false;
  image = std::move(decoded);
  return true;
}

// Other kinds of image through SDL_image; the name's extension tells it the type of files
// without a signature (TGA).
SDL_Surface* DecodeOtherKind(const std::string& path) {
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  const size_t dot = path.rfind('.');
  SDL_Surface* loaded =
      IMG_LoadTyped_RW(file, 0, dot == std::string::npos ? nullptr : path.c_str() + dot + 1);
  SDL_RWclose(file);
  return loaded;
}

}  // namespace

bool LoadRgbaImage(const std::string& path, RgbaImage& image, int maxSide) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t header[24];
  const size_t got = std::fread(header, 1, sizeof header, file);
  int64_t width = 0, height = 0;
  if (ReadPngSize(header, got, width, height)) {
    // A PNG's size is known before any of it is decoded.
    bool loaded = false;
    if (!ImageSizeAllowed(width, height, maxSide)) {
      std::fprintf(stderr, "tesvari: %s: %lld x %lld pixels is too large an image, not loaded\n",
                   path.c_str(), static_cast<long long>(width), static_cast<long long>(height));
    } else if (std::fseek(file, 0, SEEK_SET) == 0) {
      loaded = DecodePng(file, image);
    }
    std::fclose(file);
    return loaded;
  }
  std::fclose(file);
  SDL_Surface* loaded = DecodeOtherKind(path);
  if (loaded == nullptr) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) return false;
  // Other kinds are checked once decoded.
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
