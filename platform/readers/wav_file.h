// wav_file.h -- WAV sound files as 16-bit samples at their own rate, through SDL's WAV reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 16-bit samples at the file's own rate, interleaved when stereo.
struct Pcm {
  std::vector<int16_t> samples;
  int channels = 0;
  int rate = 0;
};

// A larger file is not a sound of this game (the music is under 2 MiB).
constexpr size_t kLargestWavBytes = 256u << 20;

// Reads any PCM or float WAV that SDL reads and converts it once to 16-bit, keeping the rate
// and at most two channels. False for a missing, broken, empty or oversized file. A file whose
// samples break off before the length its header gives (a copy cut short, or a header that
// claims gigabytes) is read as far as it goes, and one line on stderr says so.
bool LoadWavFile(const std::string& path, Pcm& out);
