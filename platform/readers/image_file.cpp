// image_file.cpp -- image files as RGBA pixels: PNG through libpng, BMP, JPEG and TGA through
// SDL_image's decoder of that kind, each only once its header's size is within the limits.
#include "platform/readers/image_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/readers/load_report.h"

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

uint32_t Little16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
uint32_t Little32(const uint8_t* p) { return Little16(p) | (Little16(p + 2) << 16); }
uint32_t Big16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// A BMP: "BM", the 14-byte file header, then the bitmap header whose first field is its own
// size: 12 bytes (OS/2) with 16-bit sides, otherwise 32-bit signed sides (a negative height
// is a picture stored top row first).
bool ReadBmpSize(const uint8_t* h, size_t length, int64_t& width, int64_t& height) {
  if (length < 26 || h[0] != 'B' || h[1] != 'M') return false;
  const uint32_t headerSize = Little32(h + 14);
  if (headerSize == 12) {
    width = Little16(h + 18);
    height = Little16(h + 20);
    return true;
  }
  if (headerSize < 16) return false;
  width = static_cast<int32_t>(Little32(h + 18));
  const int64_t rows = static_cast<int32_t>(Little32(h + 22));
  height = rows < 0 ? -rows : rows;
  return true;
}

// A TGA: a colour map type of 0 or 1, an image type that TGA readers take (colour-mapped,
// true-colour or grey, plain or run-length coded), then the sides at bytes 12 and 14.
bool ReadTgaSize(const uint8_t* h, size_t length, int64_t& width, int64_t& height) {
  if (length < 18 || h[1] > 1) return false;
  const uint8_t type = h[2];
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
  width = Little16(h + 12);
  height = Little16(h + 14);
  return true;
}

// A JPEG: the sides are in its first start-of-frame segment, after any number of others,
// each of which says how long it is.
bool ReadJpegSize(std::FILE* file, int64_t& width, int64_t& height) {
  uint8_t b[8];
  if (std::fseek(file, 2, SEEK_SET) != 0) return false;
  for (int segments = 0; segments < 4096; ++segments) {
    int marker;
    do {
      marker = std::fgetc(file);
    } while (marker == 0xFF);
    if (marker == EOF) return false;
    // Markers without a length: the start, restarts and the odd TEM.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return false;  // the end, or the data: no frame
    if (std::fread(b, 1, 2, file) != 2) return false;
    const uint32_t length = Big16(b);
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    if (frame) {
      if (length < 7 || std::fread(b, 1, 5, file) != 5) return false;
      height = Big16(b + 1);
      width = Big16(b + 3);
      return true;
    }
    if (std::fseek(file, static_cast<long>(length) - 2, SEEK_CUR) != 0) return false;
  }
  return false;
}

bool EndsWithTga(const std::string& path) {
  return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".tga") == 0;
}

ImageKind ReadKindAndSize(std::FILE* file, const std::string& path, int64_t& width,
                          int64_t& height) {
  uint8_t header[26];
  const size_t got = std::fread(header, 1, sizeof header, file);
  ImageKind kind = ImageKind::kNone;
  if (ReadPngSize(header, got, width, height)) {
    kind = ImageKind::kPng;
  } else if (ReadBmpSize(header, got, width, height)) {
    kind = ImageKind::kBmp;
  } else if (got >= 3 && header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF) {
    if (ReadJpegSize(file, width, height)) kind = ImageKind::kJpeg;
  } else if (EndsWithTga(path) && ReadTgaSize(header, got, width, height)) {
    kind = ImageKind::kTga;
  }
  // A side of nothing (or less) is a damaged header, not a large picture.
  return width > 0 && height > 0 ? kind : ImageKind::kNone;
}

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

// The other kinds, through SDL_image's decoder of that kind alone: no other decoder is ever
// handed the file, whatever its name or first bytes.
bool DecodeOtherKind(const std::string& path, ImageKind kind, RgbaImage& image, int maxSide) {
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (file == nullptr) return false;
  SDL_Surface* loaded = kind == ImageKind::kBmp    ? IMG_LoadBMP_RW(file)
                        : kind == ImageKind::kJpeg ? IMG_LoadJPG_RW(file)
                                                   : IMG_LoadTGA_RW(file);
  SDL_RWclose(file);
  if (loaded == nullptr) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) return false;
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

}  // namespace

ImageKind ReadImageSize(const std::string& path, int64_t& width, int64_t& height) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return ImageKind::kNone;
  const ImageKind kind = ReadKindAndSize(file, path, width, height);
  std::fclose(file);
  return kind;
}

bool LoadRgbaImage(const std::string& path, RgbaImage& image, int maxSide,
                   PictureBudget* budget) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  int64_t width = 0, height = 0;
  const ImageKind kind = ReadKindAndSize(file, path, width, height);
  bool loaded = false;
  // Refused on its header's word alone, before any of it is decoded.
  if (kind == ImageKind::kNone) {
    // Not a kind the game reads, or its header is damaged: nothing decodes it.
  } else if (!ImageSizeAllowed(width, height, maxSide)) {
    std::fprintf(stderr, "tesvari: %s: %lld x %lld pixels is too large an image, not loaded\n",
                 path.c_str(), static_cast<long long>(width), static_cast<long long>(height));
    NoteReported(path);
  } else if (budget != nullptr && !budget->Take(width, height)) {
    std::fprintf(stderr,
                 "tesvari: %s: %lld x %lld pixels would take the pictures past %lld MiB "
                 "together, not loaded\n",
                 path.c_str(), static_cast<long long>(width), static_cast<long long>(height),
                 static_cast<long long>(budget->total() >> 20));
    NoteReported(path);
  } else {
    if (kind == ImageKind::kPng) {
      loaded = std::fseek(file, 0, SEEK_SET) == 0 && DecodePng(file, image);
    } else {
      loaded = DecodeOtherKind(path, kind, image, maxSide);
    }
    if (!loaded && budget != nullptr) budget->GiveBack(width, height);
  }
  std::fclose(file);
  return loaded;
}
