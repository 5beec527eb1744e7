// image_kinds_test.cpp -- every kind of picture the kit reads (PNG, BMP, JPEG, TGA) has its
// size read from its header and is refused before it is decoded when that size is over the
// limits, whatever the file is named; other kinds are not decoded at all. The files are built
// here byte by byte, or saved by SDL.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/readers/image_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Little16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Little32(Bytes& out, uint32_t v) {
  Little16(out, v & 0xFFFF);
  Little16(out, v >> 16);
}
void Big16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// A BMP header (Windows' 40-byte bitmap header, or OS/2's 12-byte one) and a few pixel bytes.
Bytes Bmp(int32_t width, int32_t height, bool os2 = false) {
  Bytes out = {'B', 'M'};
  Little32(out, 200);
  Little32(out, 0);
  Little32(out, os2 ? 26 : 54);
  if (os2) {
    Little32(out, 12);
    Little16(out, static_cast<uint32_t>(width));
    Little16(out, static_cast<uint32_t>(height));
    Little16(out, 1);
    Little16(out, 24);
  } else {
    Little32(out, 40);
    Little32(out, static_cast<uint32_t>(width));
    Little32(out, static_cast<uint32_t>(height));
    Little16(out, 1);
    Little16(out, 24);
    for (int i = 0; i < 6; ++i) Little32(out, 0);
  }
  out.resize(out.size() + 64, 0x7F);
  return out;
}

// A JPEG's start: an APP0 segment, then a start-of-frame segment (baseline C0 or progressive
// C2) with the sides, then bytes that are no picture.
Bytes Jpeg(uint32_t width, uint32_t height, uint8_t frame = 0xC0) {
  Bytes out = {0xFF, 0xD8, 0xFF, 0xE0};
  Big16(out, 16);
  for (char c : std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) out.push_back(static_cast<uint8_t>(c));
  out.insert(out.end(), {0xFF, frame});
  Big16(out, 17);
  out.push_back(8);
  Big16(out, height);
  Big16(out, width);
  out.push_back(3);
  for (uint8_t c = 1; c <= 3; ++c) out.insert(out.end(), {c, 0x11, 0});
  out.resize(out.size() + 64, 0x55);
  return out;
}

// An uncompressed true-colour TGA of 24 bits, rows top first.
Bytes Tga(uint32_t width, uint32_t height, const Bytes& bgr = {}) {
  Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Little16(out, width);
  Little16(out, height);
  out.push_back(24);
  out.push_back(0x20);
  out.insert(out.end(), bgr.begin(), bgr.end());
  if (bgr.empty()) out.resize(out.size() + 64, 0x33);
  return out;
}

// A whole 1 x 1 GIF (the format is not one the game reads).
const Bytes kGif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00,
                    0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

class ImageKinds : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& path : written) std::remove(path.c_str());
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = ::testing::TempDir() + "tesvari-kinds-" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    written.push_back(path);
    return path;
  }
  std::vector<std::string> written;
};

TEST_F(ImageKinds, EachKindsSizeIsReadFromItsHeader) {
  struct Case {
    const char* name;
    Bytes bytes;
    ImageKind kind;
    int64_t width, height;
  };
  Bytes cutBmp = Bmp(10, 10);
  cutBmp.resize(20);
  Bytes noFrame = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08};
  const Case cases[] = {
      {"windows.bmp", Bmp(30000, 30000), ImageKind::kBmp, 30000, 30000},
      {"bottom-up named.png", Bmp(640, -480), ImageKind::kBmp, 640, 480},
      {"os2.bmp", Bmp(65535, 65535, true), ImageKind::kBmp, 65535, 65535},
      {"baseline.jpg", Jpeg(65500, 65500), ImageKind::kJpeg, 65500, 65500},
      {"progressive named.png", Jpeg(320, 200, 0xC2), ImageKind::kJpeg, 320, 200},
      {"huge.tga", Tga(65535, 65535), ImageKind::kTga, 65535, 65535},
      {"a TGA named.png", Tga(65535, 65535), ImageKind::kNone, 0, 0},
      {"picture.gif", kGif, ImageKind::kNone, 0, 0},
      {"cut.bmp", cutBmp, ImageKind::kNone, 0, 0},
      {"no frame.jpg", noFrame, ImageKind::kNone, 0, 0},
      {"no sides.bmp", Bmp(0, 10), ImageKind::kNone, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t width = -1, height = -1;
    ASSERT_EQ(ReadImageSize(Write(c.name, c.bytes), width, height), c.kind);
    if (c.kind != ImageKind::kNone) {
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
    }
  }
}

// A few hundred bytes that claim a picture of gigabytes: refused in one line that names the
// file and the size, before any of it is decoded (in a child whose memory is capped at 1 GiB,
// where a decoder that tried would fail instead of taking the machine with it).
TEST_F(ImageKinds, AHugePictureOfAnyKindIsRefusedBeforeItIsDecoded) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* said;
  };
  const Case cases[] = {
      {"bmp-named.png", Bmp(30000, 30000), "30000 x 30000 pixels"},
      {"texture.bmp", Bmp(65535, 65535, true), "65535 x 65535 pixels"},
      {"photo.jpg", Jpeg(65500, 65500), "65500 x 65500 pixels"},
      {"huge.tga", Tga(65535, 65535), "65535 x 65535 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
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
    EXPECT_NE(line.find(path), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  }
}

// The kinds a model's texture comes in give the pixels SDL gives for them; a GIF, which SDL
// would decode, is not decoded at all.
TEST_F(ImageKinds, SmallPicturesOfEachKindGiveTheirPixelsAndOtherKindsNone) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      p[0] = static_cast<uint8_t>(x * 36);
      p[1] = static_cast<uint8_t>(y * 60);
      p[2] = 200;
      p[3] = 255;
    }
  }
  const std::string bmp = Write("small.bmp", {});
  ASSERT_EQ(SDL_SaveBMP(s, bmp.c_str()), 0);
  const std::string jpg = Write("small-named.png", {});  // a JPEG whatever its name
  ASSERT_EQ(IMG_SaveJPG(s, jpg.c_str(), 95), 0);
  Bytes bgr;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) bgr.insert(bgr.end(), {200, uint8_t(y * 60), uint8_t(x * 36)});
  }
  const std::string tga = Write("small.tga", Tga(7, 5, bgr));
  SDL_FreeSurface(s);

  for (const std::string& path : {bmp, jpg, tga}) {
    SCOPED_TRACE(path);
    SDL_Surface* expected = IMG_Load(path.c_str());
    ASSERT_NE(expected, nullptr) << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(expected, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(expected);
    ASSERT_NE(rgba, nullptr);
    Bytes pixels;
    for (int y = 0; y < rgba->h; ++y) {
      const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
      pixels.insert(pixels.end(), row, row + rgba->w * 4);
    }
    SDL_FreeSurface(rgba);
    RgbaImage image;
    ASSERT_TRUE(LoadRgbaImage(path, image));
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
    EXPECT_TRUE(image.pixels == pixels);
  }

  const std::string gif = Write("picture.gif", kGif);
  SDL_Surface* decoded = IMG_Load(gif.c_str());
  ASSERT_NE(decoded, nullptr) << "SDL reads the GIF: " << IMG_GetError();
  SDL_FreeSurface(decoded);
  RgbaImage image;
  EXPECT_FALSE(LoadRgbaImage(gif, image));
}

}  // namespace
