// Image files: a PNG's size is read from its header and a huge image is refused before it is
// decoded; the PNGs are built here, byte by byte.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/readers/image_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutBigEndian(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t Crc32(const uint8_t* data, size_t length) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

// A whole 8-bit RGB PNG: rows of `rows` (each with its filter byte) in one stored, uncompressed
// zlib block, so that no compressor is needed.
Bytes Png(uint32_t width, uint32_t height, const Bytes& rows) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // depth 8, RGB, deflate, no filter set, plain
  PutChunk(out, "IHDR", header);
  Bytes z = {0x78, 0x01, 0x01};  // zlib header; the last block, stored
  const uint16_t n = static_cast<uint16_t>(rows.size());
  z.insert(z.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                     static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)});
  z.insert(z.end(), rows.begin(), rows.end());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : rows) a = (a + byte) % 65521, b = (b + a) % 65521;
  PutBigEndian(z, (b << 16) | a);
  PutChunk(out, "IDAT", z);
  PutChunk(out, "IEND", {});
  return out;
}

// A 5 x 3 picture: each pixel (x * 50, y * 100, 7).
Bytes SmallPng() {
  Bytes rows;
  for (int y = 0; y < 3; ++y) {
    rows.push_back(0);
    for (int x = 0; x < 5; ++x) rows.insert(rows.end(), {uint8_t(x * 50), uint8_t(y * 100), 7});
  }
  return Png(5, 3, rows);
}

// A PNG of every kind the format has, written by libpng: a 13 x 7 picture whose samples run
// through the whole range of the depth, so that every expansion and every 16-bit rounding shows.
struct PngKind {
  const char* what;
  int colorType, depth;
  bool interlaced = false;
  bool transparency = false;  // a tRNS chunk: a colour key, or palette alphas
  bool gamma = false;         // a gAMA chunk that a gamma-correcting reader would apply
};

int KindSample(const PngKind& kind, int x, int y, int channel) {
  const int maxSample = (1 << kind.depth) - 1;
  return (x * 7 + y * 29 + channel * 13) * (maxSample / 15 + 1) % (maxSample + 1);
}

bool WritePng(const std::string& path, const PngKind& kind) {
  const int w = 13, h = 7;
  const int maxSample = (1 << kind.depth) - 1;
  const int channels = kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : kind.colorType == PNG_COLOR_TYPE_RGB     ? 3
                       : kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
  // The rows are made before libpng may jump back on an error, so that nothing is skipped.
  const size_t rowBytes = (size_t{w} * channels * kind.depth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(rowBytes, 0));
  std::vector<png_bytep> rowPointers;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < channels; ++c) {
        const int sample = KindSample(kind, x, y, c);
        const int bit = (x * channels + c) * kind.depth;
        if (kind.depth == 16) {
          rows[y][bit / 8] = png_byte(sample >> 8);
          rows[y][bit / 8 + 1] = png_byte(sample);
        } else {
          rows[y][bit / 8] |= png_byte(sample << (8 - kind.depth - bit % 8));
        }
      }
    }
    rowPointers.push_back(rows[y].data());
  }
  png_color palette[256];
  png_byte alphas[256];
  for (int i = 0; i < 256; ++i) {
    palette[i] = png_color{png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 91)};
    alphas[i] = png_byte(i * 53);
  }
  // The colour key is the colour of the pixel at (1, 0).
  png_color_16 key{};
  key.gray = key.red = static_cast<png_uint_16>(KindSample(kind, 1, 0, 0));
  key.green = static_cast<png_uint_16>(KindSample(kind, 1, 0, 1));
  key.blue = static_cast<png_uint_16>(KindSample(kind, 1, 0, 2));

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, w, h, kind.depth, kind.colorType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette, maxSample + 1);
    if (kind.transparency) png_set_tRNS(png, info, alphas, std::min(maxSample + 1, 5), nullptr);
  } else if (kind.transparency) {
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  if (kind.gamma) png_set_gAMA(png, info, 1.0);
  png_write_info(png, info);
  png_write_image(png, rowPointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// What SDL_image makes of the file, as RGBA rows.
bool DecodeWithSdlImage(const std::string& path, std::vector<uint8_t>& rgba) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return false;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (converted == nullptr) return false;
  rgba.clear();
  for (int y = 0; y < converted->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(converted->pixels) + y * converted->pitch;
    rgba.insert(rgba.end(), row, row + converted->w * 4);
  }
  SDL_FreeSurface(converted);
  return true;
}

class ImageFile : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& path : written) std::remove(path.c_str());
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = ::testing::TempDir() + "tesvari-image-" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    written.push_back(path);
    return path;
  }
  std::vector<std::string> written;
};

TEST_F(ImageFile, ReadsThePngSizeFromTheHeaderAlone) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool png;
    int64_t width, height;
  };
  Bytes huge = Png(65535, 65535, {0});
  Bytes notFirst = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  PutChunk(notFirst, "tEXt", Bytes(13, 'a'));
  Bytes wrongSignature = SmallPng();
  wrongSignature[1] = 'Q';
  const Case cases[] = {
      {"a real picture", SmallPng(), true, 5, 3},
      {"a header claiming 65535 x 65535", huge, true, 65535, 65535},
      {"the largest size a header can claim", Png(0xffffffffu, 0xffffffffu, {0}), true,
       0xffffffffLL, 0xffffffffLL},
      {"cut inside the header", Bytes(huge.begin(), huge.begin() + 23), false, 0, 0},
      {"another chunk first", notFirst, false, 0, 0},
      {"not a PNG", wrongSignature, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t width = -1, height = -1;
    ASSERT_EQ(ReadPngSize(c.bytes.data(), c.bytes.size(), width, height), c.png);
    if (c.png) {
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
    }
  }
}

TEST_F(ImageFile, AllowsAtMost64MegapixelsAndTheSideTheCallerGives) {
  struct Case {
    int64_t width, height;
    int maxSide;
    bool allowed;
  };
  const Case cases[] = {
      {1, 1, kLargestImageSide, true},
      {16384, 4096, kLargestImageSide, true},   // exactly 64 megapixels
      {16384, 4097, kLargestImageSide, false},  // one row more
      {8192, 8192, kLargestImageSide, true},
      {8193, 8192, kLargestImageSide, false},
      {20000, 20000, kLargestImageSide, false},
      {65535, 65535, kLargestImageSide, false},
      {0xffffffffLL, 0xffffffffLL, kLargestImageSide, false},
      {16385, 1, 1 << 20, false},  // a larger GL limit does not lift the image limit
      {4096, 1, 4096, true},       // a GL texture limit of 4096
      {4097, 1, 4096, false},
      {1, 4097, 4096, false},
      {0, 5, kLargestImageSide, false},
      {5, 0, kLargestImageSide, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageSizeAllowed(c.width, c.height, c.maxSide), c.allowed)
        << c.width << " x " << c.height << " within " << c.maxSide;
  }
}

TEST_F(ImageFile, LoadsAPictureWithinTheLimitsAndRefusesOneBeyondThem) {
  const std::string small = Write("small.png", SmallPng());
  RgbaImage image;
  ASSERT_TRUE(LoadRgbaImage(small, image));
  ASSERT_EQ(image.width, 5);
  ASSERT_EQ(image.height, 3);
  const uint8_t* last = &image.pixels[(2 * 5 + 4) * 4];
  EXPECT_EQ(last[0], 200);
  EXPECT_EQ(last[1], 200);
  EXPECT_EQ(last[2], 7);
  EXPECT_EQ(last[3], 255);
  // A GL texture limit below the picture's width refuses it; one at its width lets it through.
  RgbaImage limited;
  EXPECT_FALSE(LoadRgbaImage(small, limited, 4));
  EXPECT_TRUE(LoadRgbaImage(small, limited, 5));
}

// The game's pictures have always been decoded by SDL_image; the kit's own PNG reading must
// give the same pixels for every kind of PNG.
TEST_F(ImageFile, EveryKindOfPngGivesThePixelsSdlImageGives) {
  const PngKind kinds[] = {
      {"grey 1 bit", PNG_COLOR_TYPE_GRAY, 1},
      {"grey 2 bits", PNG_COLOR_TYPE_GRAY, 2},
      {"grey 4 bits", PNG_COLOR_TYPE_GRAY, 4},
      {"grey 8 bits", PNG_COLOR_TYPE_GRAY, 8},
      {"grey 16 bits", PNG_COLOR_TYPE_GRAY, 16},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"grey and alpha, 16 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
      {"RGB", PNG_COLOR_TYPE_RGB, 8},
      {"RGB 16 bits", PNG_COLOR_TYPE_RGB, 16},
      {"RGB with a colour key", PNG_COLOR_TYPE_RGB, 8, false, true},
      {"RGB with a gamma chunk", PNG_COLOR_TYPE_RGB, 8, false, false, true},
      {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"RGBA 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16},
      {"RGBA interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
      {"palette 1 bit", PNG_COLOR_TYPE_PALETTE, 1},
      {"palette 4 bits", PNG_COLOR_TYPE_PALETTE, 4},
      {"palette 8 bits", PNG_COLOR_TYPE_PALETTE, 8},
      {"palette with alphas", PNG_COLOR_TYPE_PALETTE, 8, false, true},
      {"palette 2 bits interlaced with alphas", PNG_COLOR_TYPE_PALETTE, 2, true, true},
  };
  for (const PngKind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    const std::string path = Write(std::string("kind-") + kind.what + ".png", {});
    ASSERT_TRUE(WritePng(path, kind));
    std::vector<uint8_t> expected;
    ASSERT_TRUE(DecodeWithSdlImage(path, expected)) << IMG_GetError();
    RgbaImage image;
    ASSERT_TRUE(LoadRgbaImage(path, image));
    ASSERT_EQ(image.width, 13);
    ASSERT_EQ(image.height, 7);
    EXPECT_TRUE(image.pixels == expected);
  }
}

// Grey with a colour key is the one kind SDL_image got wrong (colours that were never in the
// file); the kit shows the grey, and the key's pixels see-through.
TEST_F(ImageFile, GreyWithAColourKeyIsGreyWithItsKeyTransparent) {
  const PngKind kind{"grey with a colour key", PNG_COLOR_TYPE_GRAY, 8, false, true};
  const std::string path = Write("grey-key.png", {});
  ASSERT_TRUE(WritePng(path, kind));
  RgbaImage image;
  ASSERT_TRUE(LoadRgbaImage(path, image));
  ASSERT_EQ(image.width, 13);
  ASSERT_EQ(image.height, 7);
  const int key = KindSample(kind, 1, 0, 0);
  int keyed = 0;
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 13; ++x) {
      const uint8_t* p = &image.pixels[(y * 13 + x) * 4];
      const int grey = KindSample(kind, x, y, 0);
      ASSERT_EQ(p[0], grey) << x << "," << y;
      ASSERT_EQ(p[1], grey) << x << "," << y;
      ASSERT_EQ(p[2], grey) << x << "," << y;
      ASSERT_EQ(p[3], grey == key ? 0 : 255) << x << "," << y;
      keyed += grey == key;
    }
  }
  EXPECT_GT(keyed, 0);
}

// A file that begins as a PNG and then breaks is refused without a word from the decoder: the
// game says what failed in its own one line.
TEST_F(ImageFile, ADamagedPngIsRefusedSilently) {
  const std::string whole = Write("whole.png", {});
  ASSERT_TRUE(WritePng(whole, PngKind{"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8}));
  std::ifstream in(whole, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  Bytes badCrc = bytes;
  badCrc[bytes.size() - 20] ^= 0x55;  // inside the image data, so its checksum fails
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"cut after the header", Bytes(bytes.begin(), bytes.begin() + 40)},
      {"cut in the image data", Bytes(bytes.begin(), bytes.end() - 30)},
      {"a changed byte in the image data", badCrc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("damaged.png", c.bytes);
    const std::string said = path + ".stderr";
    written.push_back(said);
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    std::FILE* capture = std::fopen(said.c_str(), "w");
    ASSERT_NE(capture, nullptr);
    ::dup2(::fileno(capture), STDERR_FILENO);
    RgbaImage image;
    const bool loaded = LoadRgbaImage(path, image);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::fclose(capture);
    EXPECT_FALSE(loaded);
    std::ifstream text(said);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(text)), {}), "");
  }
}

TEST_F(ImageFile, RefusesFilesThatClaimTooManyPixels) {
  // Some 600 bytes that claim 65535 x 65535 pixels (16 GiB as RGBA), and 20000 x 20000. A loader
  // that decoded them would take minutes and all the memory there is, so each is loaded in a
  // child whose memory is capped: it fails there instead of taking the machine with it. Only a
  // refusal from the header says so on stderr, naming the size.
  struct Case {
    const char* name;
    uint32_t width, height;
    const char* said;
  };
  for (const Case& c : {Case{"huge.png", 65535, 65535, "65535 x 65535 pixels"},
                        Case{"zeros.png", 20000, 20000, "20000 x 20000 pixels"}}) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, Png(c.width, c.height, Bytes(500, 0)));
    const std::string said = path + ".stderr";
    written.push_back(said);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const rlim_t cap = rlim_t{1} << 30;
      const rlimit limit{cap, cap};
      ::setrlimit(RLIMIT_AS, &limit);
      if (std::freopen(said.c_str(), "w", stderr) == nullptr) ::_exit(2);
      RgbaImage image;
      const bool loaded = LoadRgbaImage(path, image);
      std::fflush(stderr);
      ::_exit(loaded ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "loaded";
    std::ifstream in(said);
    const std::string line((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(line.find(c.said), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  }
}

// The pictures of one kit share one budget: each is checked against what is left before it is
// decoded, a refused one says so in one line and takes nothing, and one that fails to decode
// gives its share back.
TEST_F(ImageFile, PicturesTogetherStayWithinTheirBudget) {
  const std::string small = Write("budget-small.png", SmallPng());  // 5 x 3: 60 bytes
  const Bytes whole = SmallPng();
  const std::string cut = Write("budget-cut.png", Bytes(whole.begin(), whole.end() - 20));
  // Some 600 bytes that claim 8192 x 8192 pixels: within the limit of one picture, 256 MiB.
  const std::string claim = Write("budget-claim.png", Png(8192, 8192, Bytes(500, 0)));
  struct Step {
    const std::string* path;
    bool loaded;
    int64_t left;      // bytes of the budget left after it
    const char* said;  // in its one line on stderr, or nullptr for none
  };
  PictureBudget budget(150);
  const Step steps[] = {
      {&small, true, 90, nullptr},
      {&cut, false, 90, nullptr},  // damaged: its share comes back, and its caller reports it
      {&small, true, 30, nullptr},
      {&small, false, 30, "5 x 3 pixels would take the pictures past 0 MiB together"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(*step.path);
    RgbaImage image;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadRgbaImage(*step.path, image, kLargestImageSide, &budget), step.loaded);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(budget.left(), step.left);
    if (step.said == nullptr) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(*step.path + ": " + step.said), std::string::npos) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
  }
  // The kit's budget: the claim is refused from its header, before any of it is decoded.
  PictureBudget kits;
  RgbaImage image;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadRgbaImage(claim, image, kLargestImageSide, &kits));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("8192 x 8192 pixels would take the pictures past 64 MiB together"),
            std::string::npos)
      << said;
  EXPECT_EQ(kits.left(), kPictureBudgetBytes);
  EXPECT_TRUE(LoadRgbaImage(small, image, kLargestImageSide, &kits));
  EXPECT_EQ(kits.left(), kPictureBudgetBytes - 60);
}

TEST(PictureBudgetShare, TakesWhatFitsAndNothingElse) {
  PictureBudget budget(4 * 100);
  EXPECT_FALSE(budget.Take(0, 5));
  EXPECT_FALSE(budget.Take(5, -1));
  EXPECT_FALSE(budget.Take(101, 1));
  EXPECT_FALSE(budget.Take(0xffffffffLL, 0xffffffffLL));  // no overflow lets it through
  EXPECT_EQ(budget.left(), 400);
  EXPECT_TRUE(budget.Take(10, 10));  // exactly all of it
  EXPECT_EQ(budget.left(), 0);
  EXPECT_FALSE(budget.Take(1, 1));
  budget.GiveBack(10, 10);
  EXPECT_TRUE(budget.Take(25, 4));
  EXPECT_EQ(budget.total(), 400);
}

}  // namespace
