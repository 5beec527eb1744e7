// wav_writer.h -- mono float samples to a 16-bit PCM WAV file image.
#pragma once

#include <cstdint>
#include <vector>

namespace datagen {

// Samples in -1..1 (clamped) become a canonical 44-byte-header mono 16-bit WAV.
std::vector<uint8_t> EncodeWav(const std::vector<double>& samples, int sampleRate);

}  // namespace datagen
