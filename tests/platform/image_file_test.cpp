// Image files: a PNG's size is read from its header and a huge image is refused before it is
// decoded; the PNGs are built here, byte by byte.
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

}  // namespace
