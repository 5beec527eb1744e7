// wav_writer.cpp -- RIFF/WAVE writing: one fmt chunk and one data chunk, little-endian.
#include "tools/datagen/wav_writer.h"

#include <cmath>

namespace datagen {
namespace {

// Builds the whole file image in memory, with EncodeWav appending each field in file order through
// helpers that shift out the low byte first, whatever the host's byte order.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<double>& samples, int sampleRate) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field: 7 samples give 36 + 14 = 50 in a 58-byte
  // file.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<uint32_t>(sampleRate));
  Put32(out, static_cast<uint32_t>(sampleRate) * 2);
  Put16(out, 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (double s : samples) {
    // Clamping comes before the 16-bit cast, where 2.0 would otherwise wrap from 65534 to -2.
    double c = s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s);
    // Halves round away from zero, so 0.5 (16383.5) gives 16384 and -0.5 gives -16384.
    long v = std::lround(c * 32767.0);
    Put16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  return out;
}

}  // namespace datagen
