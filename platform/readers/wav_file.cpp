// wav_file.cpp -- WAV files: the chunks' lengths checked against the file, then SDL's reader.
#include "platform/readers/wav_file.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/readers/load_report.h"

namespace {

uint32_t Little32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

void PutLittle32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

bool ReadFile(const std::string& path, std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  char buffer[1 << 16];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (bytes.size() + n > kLargestWavBytes) {
      ok = false;
      break;
    }
    bytes.append(buffer, n);
  }
  ok = ok && std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// Where a chunk claims more bytes than the file holds, its length (and the RIFF length) become
// what is there, so that no reader reaches for the rest or makes room for it. Returns the bytes
// the sound's data chunk claimed and the bytes there, or 0 and 0 when its data is whole. SDL
// also reads files that begin with "WAVE", with no RIFF header: their chunks are cut alike.
std::pair<uint64_t, uint64_t> CutToWhatIsThere(std::string& bytes) {
  size_t at;
  if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0) {
    at = 12;
    PutLittle32(&bytes[4], static_cast<uint32_t>(std::min<size_t>(bytes.size() - 8, UINT32_MAX)));
  } else if (bytes.size() >= 4 && bytes.compare(0, 4, "WAVE") == 0) {
    at = 4;
  } else {
    return {0, 0};
  }
  while (at + 8 <= bytes.size()) {
    const uint64_t length = Little32(&bytes[at + 4]);
    const uint64_t there = bytes.size() - (at + 8);
    const bool data = bytes.compare(at, 4, "data") == 0;
    if (length > there) {
      PutLittle32(&bytes[at + 4], static_cast<uint32_t>(there));
      return data ? std::make_pair(length, there) : std::make_pair(uint64_t{0}, uint64_t{0});
    }
    if (data) return {0, 0};
    at += 8 + length + (length & 1);  // chunks are padded to even lengths
  }
  return {0, 0};
}

}  // namespace

bool LoadWavFile(const std::string& path, Pcm& out) {
  std::string bytes;
  if (!ReadFile(path, bytes)) return false;
  const auto [claimed, there] = CutToWhatIsThere(bytes);

  SDL_RWops* file = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (file == nullptr) return false;
  SDL_AudioSpec wav;
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(file, 1, &wav, &data, &length) == nullptr) return false;

  const int channels = std::min<int>(wav.channels, 2);
  bool ok = wav.freq > 0 && wav.channels > 0 && length > 0;
  SDL_AudioCVT cvt;
  if (ok) {
    ok = SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, channels,
                           wav.freq) >= 0;
  }
  std::vector<Uint8> converted;
  if (ok) {
    converted.resize(static_cast<size_t>(length) * std::max(cvt.len_mult, 1));
    std::memcpy(converted.data(), data, length);
    cvt.buf = converted.data();
    cvt.len = static_cast<int>(length);
    ok = cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0;
  }
  SDL_FreeWAV(data);
  if (!ok) return false;

  const size_t size = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
  const size_t frames = size / (sizeof(int16_t) * channels);  // whole frames only
  if (frames == 0) return false;
  out.samples.resize(frames * channels);
  std::memcpy(out.samples.data(), converted.data(), out.samples.size() * sizeof(int16_t));
  out.channels = channels;
  out.rate = wav.freq;
  if (claimed != 0) {
    char what[160];
    std::snprintf(what, sizeof what,
                  "the sound breaks off after %llu of the %llu bytes its header gives; what is "
                  "there is played",
                  static_cast<unsigned long long>(there), static_cast<unsigned long long>(claimed));
    ReportPartLoad(path, what);
  }
  return true;
}
