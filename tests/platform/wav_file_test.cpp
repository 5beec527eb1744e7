// wav_file_test.cpp -- WAV files as the sound part reads them: a sound whose samples break off
// before the length its header gives (a copy cut short, or a header that claims gigabytes) is
// played as far as it goes and said in one line; a whole one says nothing. Built byte by byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/readers/wav_file.h"

namespace {

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void Put16(std::string& out, uint32_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// 16-bit mono at 22050 Hz: `frames` samples of a ramp, a data chunk that says `claimed` bytes,
// and, when asked, a LIST chunk of odd length (padded) before the data.
std::string Wav(uint32_t frames, uint32_t claimed, bool list = false) {
  std::string fmt;
  Put16(fmt, 1);
  Put16(fmt, 1);
  Put32(fmt, 22050);
  Put32(fmt, 22050 * 2);
  Put16(fmt, 2);
  Put16(fmt, 16);
  std::string body = "WAVEfmt ";
  Put32(body, static_cast<uint32_t>(fmt.size()));
  body += fmt;
  if (list) {
    body += "LIST";
    Put32(body, 5);
    body += std::string("INFOx", 5) + '\0';
  }
  body += "data";
  Put32(body, claimed);
  for (uint32_t i = 0; i < frames; ++i) Put16(body, (i * 97) & 0xFFFF);
  std::string out = "RIFF";
  Put32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

struct Loaded {
  bool ok = false;
  size_t frames = 0;
  std::string said;
};

Loaded Load(const std::string& path) {
  const std::string capture = path + ".stderr";
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  std::FILE* file = std::fopen(capture.c_str(), "w");
  ::dup2(::fileno(file), STDERR_FILENO);
  Pcm pcm;
  Loaded loaded;
  loaded.ok = LoadWavFile(path, pcm);
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(file);
  std::ifstream in(capture);
  loaded.said.assign(std::istreambuf_iterator<char>(in), {});
  std::remove(capture.c_str());
  loaded.frames = loaded.ok ? pcm.samples.size() / pcm.channels : 0;
  return loaded;
}

TEST(WavFile, ASoundThatBreaksOffIsPlayedAsFarAsItGoesAndSaidOnce) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    size_t frames;
    bool said;
  };
  std::string cutInFormat = Wav(100, 200);
  cutInFormat.resize(30);
  // SDL reads a file that begins with "WAVE" too; this one (found by fuzzing) claims nearly
  // 4 GiB of data, which a reader that believed it would make room for.
  const std::string noRiff = Wav(100, 0xFFFFFF26u).substr(8);
  const Case cases[] = {
      {"whole", Wav(1000, 2000), true, 1000, false},
      {"whole, with an odd-length chunk before the data", Wav(1000, 2000, true), true, 1000, false},
      {"cut to half its samples", Wav(500, 2000), true, 500, true},
      {"claiming 0xFFFFFFF0 bytes", Wav(300, 0xFFFFFFF0u), true, 300, true},
      {"cut inside its format", cutInFormat, false, 0, false},
      {"no RIFF header, claiming 0xFFFFFF26 bytes", noRiff, true, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = ::testing::TempDir() + "tesvari-wav-test.wav";
    std::ofstream(path, std::ios::binary) << c.bytes;
    const Loaded loaded = Load(path);
    std::remove(path.c_str());
    EXPECT_EQ(loaded.ok, c.ok);
    EXPECT_EQ(loaded.frames, c.frames);
    EXPECT_EQ(std::count(loaded.said.begin(), loaded.said.end(), '\n'), c.said ? 1 : 0)
        << loaded.said;
    if (c.said) {
      EXPECT_NE(loaded.said.find(path), std::string::npos) << loaded.said;
    }
  }
}

}  // namespace
