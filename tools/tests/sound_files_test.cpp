// sound_files_test.cpp -- the generated WAVs: format, length, levels, clean loop seams, an
// engine without a tick at a small engine's pitch and music without drop-outs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "test_files.h"
#include "tools/datagen/synth.h"
#include "tools/datagen/wav_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Wav {
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Walks the RIFF chunks as any reader would, rather than assuming a 44-byte header.
Wav ParseWav(const std::vector<uint8_t>& bytes) {
  Wav wav;
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
    return wav;
  EXPECT_EQ(Le32(bytes.data() + 4), bytes.size() - 8) << "RIFF size";
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size = Le32(bytes.data() + at + 4);
    const uint8_t* body = bytes.data() + at + 8;
    if (at + 8 + size > bytes.size()) break;
    if (!std::memcmp(bytes.data() + at, "fmt ", 4) && size >= 16) {
      wav.format = Le16(body);
      wav.channels = Le16(body + 2);
      wav.rate = static_cast<int>(Le32(body + 4));
      wav.bits = Le16(body + 14);
      EXPECT_EQ(Le32(body + 8), static_cast<uint32_t>(wav.rate * wav.channels * wav.bits / 8));
    } else if (!std::memcmp(bytes.data() + at, "data", 4)) {
      for (uint32_t i = 0; i + 1 < size; i += 2) wav.samples.push_back(static_cast<int16_t>(Le16(body + i)));
    }
    at += 8 + size + (size & 1);
  }
  return wav;
}

double PeakOf(const Wav& w) {
  int peak = 0;
  for (int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak / 32767.0;
}

Wav Load(const std::string& name) {
  return ParseWav(datagen_test::ReadBytes(datagen_test::GeneratedDir() + "/" + name));
}

struct SoundCase {
  const char* name;
  int rate;
  double minSeconds, maxSeconds;
  bool loop;
};

const SoundCase kSounds[] = {
    {"hazard.wav", 44100, 30.0, 60.0, true},  {"eng5.wav", 44100, 0.2, 4.0, true},
    {"hit.wav", 44100, 0.1, 1.5, false},      {"openjp.wav", 44100, 0.1, 1.5, false},
    {"inp.wav", 44100, 0.02, 0.3, false},     {"engstart.wav", 44100, 0.5, 3.0, false},
    {"check.wav", 44100, 0.2, 2.0, false},    {"clear.wav", 44100, 0.5, 3.0, false},
    {"s.wav", 44100, 0.02, 0.2, false},
};

TEST(SoundFiles, AreMono16BitPcmOfSensibleLengthAndLevel) {
  for (const SoundCase& c : kSounds) {
    SCOPED_TRACE(c.name);
    Wav w = Load(c.name);
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.rate, c.rate);
    ASSERT_GT(w.rate, 0);
    double seconds = static_cast<double>(w.samples.size()) / w.rate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    double peak = PeakOf(w);
    // Audible, never clipped; one-shots leave room for three copies on top of each other.
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(peak, c.loop ? 0.9 : 0.34);
    if (!c.loop) {
      // A one-shot starts and ends at silence: no click when it starts or is cut off.
      EXPECT_LT(std::abs(w.samples.front()) / 32767.0, 0.01);
      EXPECT_LT(std::abs(w.samples.back()) / 32767.0, 0.01);
    }
  }
}

TEST(SoundFiles, LoopsJoinWithoutAClick) {
  for (const char* name : {"hazard.wav", "eng5.wav"}) {
    SCOPED_TRACE(name);
    Wav w = Load(name);
    ASSERT_GT(w.samples.size(), 1000u);
    double seam = std::abs(w.samples.back() - w.samples.front()) / 32767.0;
    // The step from the last sample back to the first is no bigger than the steps the sound
    // makes anyway, and small in absolute terms.
    EXPECT_LT(seam, 0.05);
    std::vector<int> steps;
    for (size_t i = 1; i < w.samples.size(); ++i)
      steps.push_back(std::abs(w.samples[i] - w.samples[i - 1]));
    std::sort(steps.begin(), steps.end());
    EXPECT_LE(seam, steps[steps.size() * 99 / 100] / 32767.0) << "a 1-in-100 jump at the seam";
    // Neither end is faded to silence: a loop that fades out and in again pulses at the seam.
    size_t window = static_cast<size_t>(w.rate / 20);
    auto rms = [&](size_t from) {
      double sum = 0;
      for (size_t i = from; i < from + window; ++i) sum += static_cast<double>(w.samples[i]) * w.samples[i];
      return std::sqrt(sum / window) / 32767.0;
    };
    double head = rms(0), tail = rms(w.samples.size() - window);
    EXPECT_GT(head, 0.01);
    EXPECT_GT(tail, 0.01);
  }
}

std::vector<double> Levels(const Wav& w) {
  std::vector<double> s;
  for (int16_t v : w.samples) s.push_back(v / 32767.0);
  return s;
}

double LargestStep(const std::vector<double>& s) {
  double largest = 0;
  for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::fabs(s[i] - s[i - 1]));
  return largest;
}

// The repetition rate of a loop, from its circular autocorrelation: the shortest lag between
// 40 and 400 Hz whose correlation is a peak within 10 % of the best, so that a lag of two
// periods never passes for the period.
double FundamentalHz(const std::vector<double>& s, int rate) {
  const size_t n = s.size();
  double energy = 0;
  for (double v : s) energy += v * v;
  const int shortest = rate / 400, longest = rate / 40;
  std::vector<double> r(longest + 2, 0.0);
  for (int lag = shortest - 1; lag <= longest + 1; ++lag) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += s[i] * s[(i + lag) % n];
    r[lag] = sum / energy;
  }
  double best = *std::max_element(r.begin() + shortest, r.begin() + longest + 1);
  for (int lag = shortest; lag <= longest; ++lag)
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
      return static_cast<double>(rate) / lag;
  return 0;
}

// Amplitude of the loop's component at hz (a whole number of cycles in the loop).
double AmplitudeAt(const std::vector<double>& s, int rate, double hz) {
  double c = 0, d = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double phase = 2 * kPi * hz * static_cast<double>(i) / rate;
    c += s[i] * std::cos(phase);
    d += s[i] * std::sin(phase);
  }
  return 2 * std::sqrt(c * c + d * d) / s.size();
}

// An engine loop once had a tick in every pass (steps of 0.18 and 0.225 of full scale) and a
// firing note of 44 Hz, which the three gears swept like a lorry's.
TEST(SoundFiles, EngineLoopRunsWithoutATickAtASmallEnginesPitch) {
  Wav w = Load("eng5.wav");
  ASSERT_EQ(w.rate, 44100) << "the driving rules' pitch is based on this rate";
  ASSERT_GT(w.samples.size(), 4410u);
  const std::vector<double> s = Levels(w);
  EXPECT_LE(LargestStep(s), 0.1) << "a step this big is heard as a click";
  // The loop's two ends meet, and the slope carries on across the join as it does elsewhere.
  const size_t n = s.size();
  EXPECT_LE(std::fabs(s.front() - s.back()), 0.02);
  std::vector<double> bends;
  for (size_t i = 2; i < n; ++i) bends.push_back(std::fabs(s[i] - 2 * s[i - 1] + s[i - 2]));
  std::sort(bends.begin(), bends.end());
  const double typicalBend = bends[bends.size() * 99 / 100];
  EXPECT_LE(std::fabs(s[0] - 2 * s[n - 1] + s[n - 2]), typicalBend);
  EXPECT_LE(std::fabs(s[1] - 2 * s[0] + s[n - 1]), typicalBend);

  const double fundamental = FundamentalHz(s, w.rate);
  EXPECT_GE(fundamental, 70.0);
  EXPECT_LE(fundamental, 140.0);
  // A petrol engine's note has many strong harmonics, not one hum: at least five of the first
  // ten are within 20 dB of the strongest.
  const double f0 = std::round(fundamental);
  std::vector<double> harmonics;
  for (int k = 1; k <= 10; ++k) harmonics.push_back(AmplitudeAt(s, w.rate, k * f0));
  const double strongest = *std::max_element(harmonics.begin(), harmonics.end());
  int strong = 0;
  for (double a : harmonics) strong += a >= strongest * 0.1;
  EXPECT_GE(strong, 5);
  // Combustion noise fills the spaces between the harmonics: without it the note is a bare buzz.
  double between = 0;
  for (int k = 10; k < 20; ++k) between += AmplitudeAt(s, w.rate, (k + 0.5) * f0);
  EXPECT_GT(between / 10, strongest * 0.001);
}

// The music once fell below -55 dBFS for 5 to 10 ms before many of its beats.
TEST(SoundFiles, MusicNeverDropsOut) {
  Wav w = Load("hazard.wav");
  ASSERT_EQ(w.rate, 44100);
  EXPECT_EQ(w.samples.size(), 32u * 44100u) << "sixteen bars at 120 beats a minute";
  const std::vector<double> s = Levels(w);
  const size_t block = w.rate / 200;  // 5 ms
  int quiet = 0;
  double quietest = 1;
  // Every whole block but the first and last, which the loop's ends may split.
  for (size_t from = block; from + 2 * block <= s.size(); from += block) {
    double sum = 0;
    for (size_t i = from; i < from + block; ++i) sum += s[i] * s[i];
    double rms = std::sqrt(sum / block);
    quietest = std::min(quietest, rms);
    quiet += 20 * std::log10(rms) < -55;
  }
  EXPECT_EQ(quiet, 0) << "quietest block " << 20 * std::log10(quietest) << " dBFS";
}

TEST(WavWriter, WritesSamplesRoundedAndClampedToSixteenBits) {
  std::vector<uint8_t> bytes = datagen::EncodeWav({0.0, 0.5, -0.5, 1.0, -1.0, 2.0, -3.0}, 8000);
  Wav w = ParseWav(bytes);
  EXPECT_EQ(bytes.size(), 44u + 14u);
  EXPECT_EQ(w.rate, 8000);
  std::vector<int16_t> expected = {0, 16384, -16384, 32767, -32767, 32767, -32767};
  EXPECT_EQ(w.samples, expected);
}

TEST(Synth, WrappedMixingCarriesTailsToTheStart) {
  datagen::Samples loop(10, 0.0);
  datagen::MixInto(loop, {1, 2, 3, 4}, 8, 1.0, true);
  datagen::Samples expected = {3, 4, 0, 0, 0, 0, 0, 0, 1, 2};
  EXPECT_EQ(loop, expected);
  datagen::Samples once(10, 0.0);
  datagen::MixInto(once, {1, 2, 3, 4}, 8, 2.0, false);
  expected = {0, 0, 0, 0, 0, 0, 0, 0, 2, 4};
  EXPECT_EQ(once, expected);
}

}  // namespace
