// Sound playback heard through OpenAL Soft's loopback device: loops, overlaps, stop, volume,
// pitch, real WAV files, broken files, and a game that runs silent with no audio device.
#include "platform/sound/sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/real_kit.h"
#include "platform/sound/fade_out.h"

namespace {

namespace fs = std::filesystem;

// Plays generated WAV files through a sound system that mixes into memory and checks the samples
// that come out. A test writes a signal to a scratch file, loads it for a handle, starts it and
// renders a stretch of time onto a timeline, then measures levels, steps or zero crossings between
// two times. Time passes only when the fixture renders, so calls made between two renders take
// effect at the same moment. Constant signals make overlapping plays add up to readable levels,
// while sines show pitch and clicks. The last tests leave the loopback device and check that
// handles still work when nothing can be heard.
constexpr int kOutRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// ---- Test signals written as WAV files ----

enum class SampleType { kU8, kS16, kF32 };

// WAV fields are little-endian, so the low byte goes first. Bits above the sixteenth are dropped.
void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

// The bytes of a WAV file holding interleaved samples in -1..1.
std::string WavBytes(int rate, int channels, SampleType type, const std::vector<float>& samples) {
  // Bytes for one sample of one channel; the block size, byte rate and bit depth in the header are
  // derived from it.
  const int bytesPer = type == SampleType::kU8 ? 1 : type == SampleType::kS16 ? 2 : 4;
  std::string data;
  for (float s : samples) {
    if (type == SampleType::kU8) {
      // 8-bit WAV samples are unsigned with silence at 128: 0.25 becomes 32 + 128 = 160, and 1.0
      // would be 256, so it is clamped to 255.
      data +=
          static_cast<char>(std::clamp(static_cast<int>(std::lround(s * 128.0f)) + 128, 0, 255));
    } else if (type == SampleType::kS16) {
      // Full scale is uneven: -1.0 fits as -32768, but 1.0 gives 32768 and is clamped to 32767.
      // The cast to unsigned keeps the two's complement bits for Put16.
      Put16(data, static_cast<uint16_t>(
                      std::clamp(static_cast<int>(std::lround(s * 32768.0f)), -32768, 32767)));
    } else {
      // The float's bit pattern is copied, not its value converted, because float WAV data stores
      // the IEEE bits themselves.
      uint32_t bits;
      std::memcpy(&bits, &s, 4);
      Put32(data, bits);
    }
  }
  std::string out = "RIFF";
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of
  // the data chunk's header make 36, plus the samples.
  Put32(out, static_cast<uint32_t>(36 + data.size()));
  out += "WAVEfmt ";
  Put32(out, 16);
  // Format tag 3 marks IEEE float samples and 1 marks integer PCM.
  Put16(out, type == SampleType::kF32 ? 3 : 1);
  Put16(out, channels);
  Put32(out, rate);
  // Bytes per second, then bytes per frame: 16-bit mono at 22050 Hz gives 44100 and 2.
  Put32(out, rate * channels * bytesPer);
  Put16(out, channels * bytesPer);
  Put16(out, bytesPer * 8);
  out += "data";
  Put32(out, static_cast<uint32_t>(data.size()));
  return out + data;
}

// The count is cut to whole samples, so 11025 Hz for 0.5 s gives 5512 and not 5512.5. For
// interleaved stereo the caller passes twice the rate.
std::vector<float> Constant(int rate, double seconds, float value) {
  return std::vector<float>(static_cast<size_t>(rate * seconds), value);
}

// A loop of this is seamless only when a whole number of waves fits: 440 Hz for 0.2 s is 88 waves,
// so the last sample leads straight into the first.
std::vector<float> Sine(int rate, double seconds, double hz, float amplitude) {
  std::vector<float> s(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * i / rate));
  }
  return s;
}

// ---- Measuring what was rendered ----

double Mean(const std::vector<float>& v, size_t from, size_t to) {
  // The range is half open and must lie within the timeline, as the indices are not checked. An
  // empty range gives 0 instead of dividing by zero.
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += v[i];
  return to > from ? sum / static_cast<double>(to - from) : 0.0;
}

// Zero counts as positive, so pure silence has no crossings. A sine crosses twice a wave: 441 Hz
// heard for 0.5 s gives about 441.
int ZeroCrossings(const std::vector<float>& v, size_t from, size_t to) {
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if ((v[i - 1] < 0.0f) != (v[i] < 0.0f)) ++crossings;
  }
  return crossings;
}

// OpenAL Soft's loopback device: mixes into memory, stereo float at 48 kHz, nothing added.
struct Loopback {
  // When the extension or one of its two functions is missing, the device stays null and the
  // fixture's SetUp reports it.
  Loopback() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return;
    // These are extension functions, so they are looked up by name at run time and cast to the
    // types from alext.h.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (open != nullptr && render != nullptr) device = open(nullptr);
  }
  ~Loopback() {
    if (device != nullptr) alcCloseDevice(device);
  }
  ALCdevice* device = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  // Pairs of key and value, ended by a single 0. HRTF and the output limiter are switched off
  // because both would reshape the mix, and the tests expect levels that add and scale linearly.
  const ALCint attributes[11] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 kOutRate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 0};
};

// A folder of its own for the files a test writes.
struct ScratchDir {
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable string. If it
  // fails, path stays empty, which SetUp checks and the destructor respects.
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "sound_test_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchDir() {
    // The overload taking an error code keeps a failed removal from throwing out of the
    // destructor.
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string file = (fs::path(path) / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to a loader.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  std::string path;
};

// A sound system on the loopback device, with everything rendered so far kept as a timeline.
class LoopbackSound : public ::testing::Test {
 protected:
  // The fatal checks stop a test here, before it renders through a null device or writes into a
  // folder that was not made.
  void SetUp() override {
    ASSERT_NE(loopback.device, nullptr) << "OpenAL Soft's loopback device is missing";
    ASSERT_FALSE(scratch.path.empty());
    sound = std::make_unique<SoundSystem>(loopback.device, loopback.attributes);
    ASSERT_TRUE(sound->audible());
  }
  // The sound system goes while the device it was built on is still open; the device is closed
  // later, when the fixture's members are destroyed.
  void TearDown() override { sound.reset(); }

  // Writes the samples to a new file and loads it for a new handle. The plays argument limits how
  // many starts of the sound can be heard at once, so a test passes 1 to force a start onto a
  // source already used.
  int LoadSamples(const std::vector<float>& samples, int rate = 22050, int plays = 3,
                  int channels = 1, SampleType type = SampleType::kS16) {
    const std::string name = "s" + std::to_string(fileCount++) + ".wav";
    return sound->Load(scratch.Write(name, WavBytes(rate, channels, type, samples)).c_str(), plays,
                       -1);
  }

  // Mixes the next stretch of time onto the timeline; returns the time it started at.
  double Render(double seconds) {
    const double start = Now();
    // The buffer holds left and right interleaved, while the render call counts frames: 0.1 s is
    // 4800 frames in 9600 floats.
    std::vector<float> block(static_cast<size_t>(seconds * kOutRate) * 2);
    loopback.render(loopback.device, block.data(), static_cast<ALCsizei>(block.size() / 2));
    for (size_t i = 0; i < block.size(); i += 2) {
      left.push_back(block[i]);
      right.push_back(block[i + 1]);
    }
    return start;
  }
  // The clock is the amount of sound rendered so far, so it does not depend on how fast the
  // machine runs.
  double Now() const { return static_cast<double>(left.size()) / kOutRate; }
  // Rounding matters because a time such as a sum of tenths can land just under a whole sample,
  // and truncation would then pick the one before.
  static size_t At(double t) { return static_cast<size_t>(std::lround(t * kOutRate)); }
  // Mean level of the left channel from time a to time b.
  double Level(double a, double b) const { return Mean(left, At(a), At(b)); }

  // How loud a single play of a sample value of 1.0 comes out (the mixer's pan gain).
  double UnitLevel() {
    // A mono sound reaches each side through the mixer's pan gain, which is measured here instead
    // of assumed. The play is at 0.5, so the level is divided by 0.5 to give the gain for 1.0.
    const int s = LoadSamples(Constant(22050, 0.2, 0.5f));
    sound->Start(s, 1, 1);
    const double t = Render(0.2);
    sound->Stop(s);
    // The outer 50 ms at both ends are left out so that the start and the end of the play do not
    // pull the mean down.
    const double unit = Level(t + 0.05, t + 0.15) / 0.5;
    // Every level a test expects is a multiple of this: silence must not pass for it.
    EXPECT_GT(unit, 0.3) << "a single play should be clearly heard";
    return unit;
  }

  Loopback loopback;
  ScratchDir scratch;
  std::unique_ptr<SoundSystem> sound;
  std::vector<float> left, right;
  int fileCount = 0;
};

// ---- Playing ----

TEST_F(LoopbackSound, ALoopKeepsSoundingPastItsEndAndAOncePlayFallsSilent) {
  const double unit = UnitLevel();
  // Play type 3 loops and 1 plays once.
  for (int playType : {3, 1}) {
    SCOPED_TRACE(playType);
    const int s = LoadSamples(Constant(22050, 0.1, 0.25f));  // 0.1 s long
    ASSERT_GE(s, 0);
    sound->Start(s, playType, 1);
    const double t = Render(0.45);
    EXPECT_NEAR(Level(t + 0.02, t + 0.08), 0.25 * unit, 0.01);
    const double expectedLater = playType == 3 ? 0.25 * unit : 0.0;
    // The sample lasts 0.1 s, so these windows fall in its second, third, fourth and fifth passes;
    // a once-play must be silent in all of them.
    for (double later : {0.12, 0.22, 0.32, 0.40}) {
      EXPECT_NEAR(Level(t + later, t + later + 0.04), expectedLater, 0.01) << "at " << later;
    }
    EXPECT_EQ(sound->PlayingCount(s), playType == 3 ? 1 : 0);
    sound->Stop(s);
  }
}

// The sounds are loaded for three plays at once. Starts made before one render begin together, so
// their constant levels add: three give 0.3 of the unit level, and seven starts still give 0.3.
TEST_F(LoopbackSound, PlaysStartedTogetherAddUpToThreeAtMost) {
  const double unit = UnitLevel();
  struct Case {
    int starts;
    int heard;
  };
  for (Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{7, 3}}) {
    SCOPED_TRACE(c.starts);
    const int s = LoadSamples(Constant(22050, 0.3, 0.1f));
    for (int i = 0; i < c.starts; ++i) sound->Start(s, 1, 1);
    const double t = Render(0.35);
    EXPECT_NEAR(Level(t + 0.05, t + 0.25), c.heard * 0.1 * unit, 0.01);
    EXPECT_NEAR(Level(t + 0.31, t + 0.35), 0.0, 0.005) << "every play ends with the sample";
    EXPECT_EQ(sound->PlayingCount(s), 0);
  }
}

// Starts 0.1 s apart on a 0.5 s sound: the fourth takes the first one's source, so the first
// play ends early and the fourth runs its full length.
TEST_F(LoopbackSound, AFourthPlayTakesThePlayThatStartedLongestAgo) {
  // The low level of 0.1 leaves room for a wrongly kept fourth play to show as 0.4 of the unit
  // level without clipping.
  const double unit = UnitLevel();
  const int s = LoadSamples(Constant(22050, 0.5, 0.1f));
  const double t = Now();
  for (int i = 0; i < 4; ++i) {
    sound->Start(s, 1, 1);
    Render(0.1);
  }
  EXPECT_EQ(sound->PlayingCount(s), 3);
  Render(0.7);
  struct Window {
    double from;
    int heard;
  };
  // The starts fall at 0, 0.1, 0.2 and 0.3 s. The fourth ends the first, so the level stays at
  // three plays until the second ends at 0.6, then drops at 0.7 and 0.8. Had the fourth been
  // ignored, only two would sound at 0.52.
  for (Window w : {Window{0.02, 1}, Window{0.12, 2}, Window{0.22, 3}, Window{0.32, 3},
                   Window{0.52, 3}, Window{0.62, 2}, Window{0.72, 1}, Window{0.82, 0}}) {
    EXPECT_NEAR(Level(t + w.from, t + w.from + 0.06), w.heard * 0.1 * unit, 0.01)
        << "from " << w.from;
  }
}

// With all three sources used, a rule that looked only at the oldest start would cut off the loop.
// The once-plays run from 0.05 to 0.25 s, so at 0.40 s both of their sources are free for the two
// new starts, which end at 0.60 and leave the loop alone.
TEST_F(LoopbackSound, ANewPlayTakesAFinishedSourceBeforeCuttingOffALoop) {
  const double unit = UnitLevel();
  const int s = LoadSamples(Constant(22050, 0.2, 0.1f));
  const double t = Now();
  sound->Start(s, 3, 1);  // the loop started longest ago
  Render(0.05);
  sound->Start(s, 1, 1);
  sound->Start(s, 1, 1);
  Render(0.35);  // both once-plays are over, the loop goes on
  sound->Start(s, 1, 1);
  sound->Start(s, 1, 1);
  Render(0.45);
  EXPECT_NEAR(Level(t + 0.42, t + 0.58), 3 * 0.1 * unit, 0.01);
  EXPECT_NEAR(Level(t + 0.65, t + 0.85), 1 * 0.1 * unit, 0.01) << "the loop was kept";
  EXPECT_EQ(sound->PlayingCount(s), 1);
}

TEST_F(LoopbackSound, StopEndsEveryPlayOfThatSoundAndNoOther) {
  const double unit = UnitLevel();
  const int engine = LoadSamples(Constant(22050, 0.2, 0.1f));
  // The negative level tells the two sounds apart in one mean: three engine plays and the music
  // give 0.3 - 0.2 = 0.1, and the music alone gives -0.2.
  const int music = LoadSamples(Constant(22050, 0.2, -0.2f));
  sound->Start(engine, 3, 1);
  sound->Start(engine, 1, 1);
  sound->Start(engine, 1, 1);
  sound->Start(music, 3, 1);
  double t = Render(0.1);
  EXPECT_NEAR(Level(t + 0.03, t + 0.1), (0.3 - 0.2) * unit, 0.01);

  sound->Stop(engine);
  t = Render(0.1);
  // Measuring starts 10 ms after the stop, once the short fade-out of the stopped plays is over.
  EXPECT_NEAR(Level(t + 0.01, t + 0.1), -0.2 * unit, 0.01);
  EXPECT_EQ(sound->PlayingCount(engine), 0);
  EXPECT_EQ(sound->PlayingCount(music), 1);

  sound->Stop(engine);  // a second stop changes nothing
  sound->Start(engine, 3, 1);
  t = Render(0.3);
  EXPECT_NEAR(Level(t + 0.03, t + 0.3), (0.1 - 0.2) * unit, 0.01) << "it plays again after a stop";
}

// A loop of 0.2 s at 0.1 then 0.2 s at 0.3, stopped in its second half.
TEST_F(LoopbackSound, FromTopRestartsAndWithoutItTheStoppedPlayResumes) {
  const double unit = UnitLevel();
  std::vector<float> steps = Constant(22050, 0.2, 0.1f);
  const std::vector<float> high = Constant(22050, 0.2, 0.3f);
  steps.insert(steps.end(), high.begin(), high.end());
  struct Case {
    int fromTop;
    float heard;
  };
  // The stop comes 0.3 s into the 0.4 s loop. Resumed there, the measured window covers 0.35 to
  // 0.39 s, still in the high half; from the top it covers 0.05 to 0.09 s, in the low half.
  for (Case c : {Case{1, 0.1f}, Case{0, 0.3f}}) {
    SCOPED_TRACE(c.fromTop);
    const int s = LoadSamples(steps);
    sound->Start(s, 3, 1);
    Render(0.3);
    sound->Stop(s);
    Render(0.05);
    sound->Start(s, 3, c.fromTop);
    // The mixer fades a play that starts mid-sample in over one mixing block (about 43 ms).
    const double t = Render(0.1);
    EXPECT_NEAR(Level(t + 0.05, t + 0.09), c.heard * unit, 0.01);
    sound->Stop(s);
  }
}

// The largest jump between neighbouring samples, including the one into the first sample of the
// range. A click shows up as a jump greater than the signal makes by itself. Index 0 is skipped
// because nothing comes before it.
double LargestStep(const std::vector<float>& v, size_t from, size_t to) {
  double largest = 0.0;
  for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
    largest = std::max(largest, std::fabs(double(v[i]) - v[i - 1]));
  return largest;
}

// Used for sines, whose plain mean is about zero however loud they are. For a steady sine this
// gives its peak divided by the square root of 2.
double Rms(const std::vector<float>& v, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// A looping sine stopped near the top of a wave, where a cut would drop straight to zero. The
// stop fades it out over about 5 ms, every step of the way no larger than the sine's own; a
// start afterwards, or while the fade still sounds, plays from the top at once.
TEST_F(LoopbackSound, AStoppedLoopFadesOutWithoutAClickAndRestartsFromTheTop) {
  struct Case {
    int frequency;
    int volume;
    int plays;  // with one, a start has to take the very source that was stopped
  };
  // The cases vary pitch and volume because the fade has to carry on at the rate and gain the play
  // had; a fade at the sample's own rate or at full volume would jump at the stop.
  for (Case c : {Case{22050, 255, 1}, Case{33075, 255, 3}, Case{26000, 128, 1}}) {
    SCOPED_TRACE(c.frequency);
    SCOPED_TRACE(c.volume);
    const int s = LoadSamples(Sine(22050, 0.2, 440.0, 0.5f), 22050, c.plays);  // 88 whole waves
    sound->SetFrequency(c.frequency, s);
    sound->SetVolume(c.volume, s);
    // Round the loop and on, to a quarter of a wave past a whole number of them.
    const double heardHz = 440.0 * c.frequency / 22050.0;
    // At the sample's own rate 0.3 s holds 132 waves of 440 Hz; a quarter wave more gives 132.25 /
    // 440 = 0.3006 s, where the sine is at its peak.
    const double played = (std::round(0.3 * heardHz) + 0.25) / heardHz;
    sound->Start(s, 3, 1);
    // Render returns the time it began, so first is the index of the first sample of this play,
    // and stop is the index of the first one rendered after the stop.
    const size_t first = At(Render(played));
    const size_t stop = left.size();
    sound->Stop(s);
    EXPECT_EQ(sound->PlayingCount(s), 0);
    Render(0.05);

    // The sine's own steepest step and level are taken from the last 0.1 s before the stop, so the
    // limits below follow each case's pitch and volume.
    const double ownStep = LargestStep(left, stop - At(0.1), stop);
    const double ownLevel = Rms(left, stop - At(0.1), stop);
    ASSERT_GT(ownLevel, 0.05) << "the loop was heard";
    // A sine's peak is about 1.41 times its RMS level, so passing 1.2 times means the stop really
    // fell near the top. Near a zero crossing a hard cut would make no click, and the next check
    // would prove nothing.
    EXPECT_GT(std::fabs(left[stop - 1]), 1.2 * ownLevel) << "stopped near the top of a wave";
    // The range starts one sample early so that the step across the stop itself is counted.
    EXPECT_LE(LargestStep(left, stop - 1, stop + At(0.01)), ownStep * 1.02)
        << "a click at the stop";
    // Around the middle of the fade a good part of the level must remain, which a plain cut to
    // zero would fail.
    EXPECT_GT(Rms(left, stop + At(0.002), stop + At(0.003)), 0.25 * ownLevel) << "cut, not faded";
    EXPECT_LT(Rms(left, stop + At(0.0055), stop + At(0.05)), 1e-4) << "still sounding after 5 ms";
    // Kept as a reference: the second stop falls at the same point of the wave, so it must leave
    // this same fade under the new play.
    const std::vector<float> fade(left.begin() + long(stop), left.begin() + long(stop + At(0.05)));

    // Started again after the fade: the same samples as the first start.
    sound->Start(s, 3, 1);
    // Playing for the same length again brings the next stop to the same phase as the first one.
    const size_t again = At(Render(played));
    for (size_t i = 0; i < At(0.01); ++i)
      ASSERT_NEAR(left[again + i], left[first + i], 1e-4) << "sample " << i << " after the start";
    // Stopped at the same place and started at once: the first start with the fade under it.
    sound->Stop(s);
    // When the sound has a single play, this start needs the source that was just stopped, yet the
    // fade has to go on sounding beside it.
    sound->Start(s, 3, 1);
    const size_t during = At(Render(0.05));
    for (size_t i = 0; i < At(0.01); ++i)
      ASSERT_NEAR(left[during + i], left[first + i] + fade[i], 1e-4) << "sample " << i;
    sound->Stop(s);
    Render(0.05);
  }
}

// The samples of a fade-out, worked by hand: over four frames the fade's levels are 1,
// 0.854, 0.5 and 0.146.
TEST(FadeOut, ContinuesEachPlayFromWhereItStoodAndFadesToSilence) {
  // Evenly rising samples make the values between frames easy to work out: position 3.5 lies
  // halfway between 3000 and 4000, at 3500.
  const std::vector<int16_t> rising = {0, 1000, 2000, 3000, 4000};
  struct Case {
    const char* name;
    std::vector<int16_t> pcm;
    int channels;
    // Each play is given by its position in frames, which may be fractional, and whether it loops.
    std::vector<StoppedPlay> plays;
    int length;
    // What an earlier fade still had to play; it is added as it stands, without being scaled
    // again.
    std::vector<int16_t> rest;
    std::vector<int16_t> expected;
  };
  // In the first row the loop is read at 3.5, 4.5, 0.5 and 1.5. Position 4.5 lies between 4000 and
  // the wrapped 0, so it gives 2000 * 0.854 = 1707; then come 500 * 0.5 = 250 and 1500 * 0.146 =
  // 220. The once-play blends into silence at 4.5 and is 0 after that. Over two frames the levels
  // are 1 and 0.5, so the summed row gives 2000 + 7 and 500 + 1500 + 7.
  const Case cases[] = {
      {"a loop runs on round its end", rising, 1, {{3.5, true}}, 4, {}, {3500, 1707, 250, 220}},
      {"a once-play ends with the sound", rising, 1, {{3.5, false}}, 4, {}, {3500, 1707, 0, 0}},
      {"stereo keeps its sides", {100, -100, 200, -200, 300, -300}, 2, {{1.0, true}}, 2, {},
       {200, -200, 150, -150}},
      {"plays and the last fade's rest add up", rising, 1, {{0.0, false}, {2.0, false}}, 2, {7, 7},
       {2007, 2007}},
      {"a sum beyond full scale is clipped", {30000, 30000}, 1, {{0.0, true}, {0.0, true}}, 1, {},
       {32767}},
      {"no plays leave the rest as it was", rising, 1, {}, 3, {5, -5, 9, 9}, {5, -5, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FadeOutSamples(c.pcm, c.channels, c.plays, c.length, c.rest), c.expected);
  }
}

// ---- Volume and frequency ----

TEST_F(LoopbackSound, VolumeScalesLinearlyAndFullIsTheCeiling) {
  const double unit = UnitLevel();
  struct Case {
    int volume;
    double gain;
  };
  // The scale runs from 0 to 255, so 204 is 0.8. Values above it are held at full level and
  // negative ones at silence, so neither amplifies nor inverts the sound.
  const Case cases[] = {{0, 0.0},   {64, 64 / 255.0}, {128, 128 / 255.0}, {204, 0.8},
                        {255, 1.0}, {300, 1.0},       {459, 1.0},         {-7, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    // Set before the play starts.
    const int before = LoadSamples(Constant(22050, 0.2, 0.4f));
    sound->SetVolume(c.volume, before);
    sound->Start(before, 3, 1);
    double t = Render(0.1);
    EXPECT_NEAR(Level(t + 0.02, t + 0.1), 0.4 * c.gain * unit, 0.005);
    sound->Stop(before);
    // Set while it plays: heard at once.
    const int during = LoadSamples(Constant(22050, 0.2, 0.4f));
    sound->Start(during, 3, 1);
    Render(0.05);
    // Changing the volume after 50 ms of rendering tests a source already being mixed, not the
    // value a new play starts with.
    sound->SetVolume(c.volume, during);
    t = Render(0.15);  // the mixer glides to a new gain over one mixing block
    EXPECT_NEAR(Level(t + 0.05, t + 0.15), 0.4 * c.gain * unit, 0.005);
    sound->Stop(during);
  }
}

// A looping sine: its zero crossings over half a second tell the playback rate.
TEST_F(LoopbackSound, AFrequencyChangesTheRateOfAPlayingLoopAtOnce) {
  struct Case {
    int frequency;
    double pitch;  // expected playback rate over the sample's own rate
  };
  struct Sample {
    int rate;
    double toneHz;
    std::vector<Case> cases;
  };
  // The top limit is the lower of 200000 Hz and ten times the sample's rate: for 22050 Hz ten
  // times would be 220500, so 200000 holds, while for 8000 Hz it is 80000. The bottom limit is 100
  // Hz, which zero and negative values also get. The first table ends at 22050 to show that the
  // pitch comes back from the limits.
  const Sample samples[] = {
      {22050,
       441.0,
       {{22050, 1.0},
        {44100, 2.0},
        {11025, 0.5},
        {33075, 1.5},
        {26000, 26000 / 22050.0},
        {200000, 200000 / 22050.0},
        {1000000, 200000 / 22050.0},
        {5000, 5000 / 22050.0},
        {100, 100 / 22050.0},
        {0, 100 / 22050.0},
        {-500, 100 / 22050.0},
        {22050, 1.0}}},
      // At a low own rate the top clamp is ten times the rate.
      {8000, 80.0, {{8000, 1.0}, {80000, 10.0}, {200000, 10.0}, {16000, 2.0}}},
  };
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.rate);
    const int s = LoadSamples(Sine(sample.rate, 1.0, sample.toneHz, 0.5f), sample.rate);
    ASSERT_EQ(sound->Frequency(s), sample.rate);
    // One loop runs through all the rows, so each frequency has to reach a source that is already
    // playing.
    sound->Start(s, 3, 1);
    Render(0.1);
    for (const Case& c : sample.cases) {
      SCOPED_TRACE(c.frequency);
      sound->SetFrequency(c.frequency, s);
      const double t = Render(0.5);
      // Two crossings a wave over half a second: the 441 Hz tone at pitch 2 gives 2 * 441 * 2 *
      // 0.5 = 882. At the 100 Hz limit only about 2 are expected, so the tolerance never goes
      // below 3.
      const double expected = 2.0 * sample.toneHz * c.pitch * 0.5;
      EXPECT_NEAR(ZeroCrossings(left, At(t), At(t + 0.5)), expected,
                  std::max(3.0, expected * 0.02));
      EXPECT_EQ(sound->Frequency(s), sample.rate) << "the own rate does not change";
    }
    sound->Stop(s);
  }
}

TEST_F(LoopbackSound, FrequencyAndVolumeSetBeforeAPlayApplyToIt) {
  const double unit = UnitLevel();
  const int s = LoadSamples(Sine(22050, 1.0, 441.0, 0.5f));
  sound->SetFrequency(44100, s);
  // Muting first and then setting 128 shows that the later volume replaces the earlier one; if the
  // two were multiplied, the play would stay silent.
  sound->SetVolume(0, s);
  sound->SetVolume(128, s);
  sound->Start(s, 1, 1);
  const double t = Render(0.6);
  // The 441 Hz tone at twice its rate is heard at 882 Hz, with two crossings a wave.
  EXPECT_NEAR(ZeroCrossings(left, At(t), At(t + 0.4)), 2 * 882 * 0.4, 10);
  EXPECT_EQ(ZeroCrossings(left, At(t + 0.51), At(t + 0.6)), 0) << "twice as fast: over in 0.5 s";
  double peak = 0.0;
  for (size_t i = At(t + 0.1); i < At(t + 0.4); ++i)
    peak = std::max(peak, std::fabs(double(left[i])));
  EXPECT_NEAR(peak, 0.5 * unit * 128 / 255.0, 0.01);
}

// ---- Handles and files ----

TEST_F(LoopbackSound, InvalidHandlesDoNothing) {
  const double unit = UnitLevel();
  const int s = LoadSamples(Constant(22050, 0.2, 0.2f));
  sound->Start(s, 3, 1);
  // Reading the error clears it, so the check after the loop sees only what the calls with bad
  // handles raised.
  alGetError();
  // Besides the extremes, s + 1 is the first handle past the newest sound, where an off-by-one
  // bound would show.
  for (int bad : {-1, -100, INT_MIN, INT_MAX, s + 1, s + 1000}) {
    SCOPED_TRACE(bad);
    sound->Start(bad, 3, 1);
    sound->Start(bad, 1, 0);
    sound->SetVolume(0, bad);
    sound->SetFrequency(44100, bad);
    sound->Stop(bad);
    EXPECT_EQ(sound->Frequency(bad), -1);
    // Frames and PlayingCount answer 0 for a bad handle, while Frequency answers -1.
    EXPECT_EQ(sound->Frames(bad), 0);
    EXPECT_EQ(sound->PlayingCount(bad), 0);
  }
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  const double t = Render(0.2);
  EXPECT_NEAR(Level(t + 0.02, t + 0.2), 0.2 * unit, 0.005) << "the real sound was not touched";
  EXPECT_EQ(sound->PlayingCount(s), 1);
}

TEST_F(LoopbackSound, EverySampleFormatSoundsTheSame) {
  const double unit = UnitLevel();
  struct Case {
    const char* name;
    SampleType type;
    int channels;
    float left, right;
  };
  // Each stereo row sounds on one side only, which would expose swapped or blended channels. The
  // negative 8-bit value also checks that the samples are centred on 128.
  const Case cases[] = {
      {"unsigned 8-bit", SampleType::kU8, 1, 0.25f, 0.25f},
      {"signed 16-bit", SampleType::kS16, 1, 0.25f, 0.25f},
      {"float", SampleType::kF32, 1, 0.25f, 0.25f},
      {"16-bit stereo", SampleType::kS16, 2, 0.25f, 0.0f},
      {"8-bit stereo", SampleType::kU8, 2, 0.0f, -0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> samples;
    for (int i = 0; i < 4410; ++i) {
      samples.push_back(c.left);
      if (c.channels == 2) samples.push_back(c.right);
    }
    const int s = LoadSamples(samples, 22050, 3, c.channels, c.type);
    ASSERT_GE(s, 0);
    // Length is counted in frames, so the stereo rows with 8820 samples also give 4410.
    EXPECT_EQ(sound->Frames(s), 4410);
    EXPECT_EQ(sound->Frequency(s), 22050);
    sound->Start(s, 1, 1);
    const double t = Render(0.2);
    // Mono is spread to both sides through the pan gain, so it is compared with the measured unit
    // level.
    if (c.channels == 1) {
      EXPECT_NEAR(Level(t + 0.03, t + 0.17), c.left * unit, 0.01);
      EXPECT_NEAR(Mean(right, At(t + 0.03), At(t + 0.17)), c.left * unit, 0.01);
    } else {
      // A stereo sound keeps its sides apart and plays them at full level.
      EXPECT_NEAR(Level(t + 0.03, t + 0.17), c.left, 0.01);
      EXPECT_NEAR(Mean(right, At(t + 0.03), At(t + 0.17)), c.right, 0.01);
    }
  }
}

TEST_F(LoopbackSound, SurroundFilesAreMixedDownToStereo) {
  for (int channels = 3; channels <= 8; ++channels) {
    SCOPED_TRACE(channels);
    // 2205 frames last 0.1 s at this rate, whatever the channel count, and the levels are measured
    // inside that time.
    std::vector<float> samples(static_cast<size_t>(2205 * channels), 0.3f);
    const int s = LoadSamples(samples, 22050, 3, channels);
    ASSERT_GE(s, 0);
    EXPECT_EQ(sound->Frames(s), 2205);
    sound->Start(s, 1, 1);
    const double t = Render(0.12);
    // Every speaker at 0.3 comes out at about 0.3 on both sides.
    EXPECT_NEAR(Level(t + 0.02, t + 0.08), 0.3, 0.1);
    // The wide tolerance allows for the mixdown's weighting of the speakers; a side left out
    // altogether would still fail.
    EXPECT_NEAR(Mean(right, At(t + 0.02), At(t + 0.08)), 0.3, 0.1);
  }
}

// The data chunk's length in frames, read the plain way; 0 when there is none.
int DataFrames(const std::string& bytes) {
  // The casts to uint8_t come first because char may be signed, and a byte of 0x80 or more would
  // otherwise spread ones over the higher bits.
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  size_t blockAlign = 0;
  // Chunks start at byte 12, after "RIFF", the size and "WAVE". The loop needs 8 bytes left for a
  // chunk's id and size.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = u32(at + 4);
    // The block size lies 12 bytes into the fmt chunk's content, so 8 + 12 = 20 from the chunk's
    // start. It has to be known before the data chunk can be turned into frames.
    if (id == "fmt ") blockAlign = uint8_t(bytes[at + 20]) | uint8_t(bytes[at + 21]) << 8;
    if (id == "data" && blockAlign > 0) {
      // A size field may promise more than the file holds, so the count is limited to the bytes
      // really there.
      return static_cast<int>(std::min(size, bytes.size() - at - 8) / blockAlign);
    }
    // Chunks are padded to an even length, and the padding byte is not part of the stated size.
    at += 8 + size + (size & 1);
  }
  return 0;
}

using LoopbackSoundFixtures = LoopbackSound;

TEST_F(LoopbackSoundFixtures, EveryRealWavFileLoadsAtItsOwnRateAndIsHeard) {
  SKIP_WITHOUT_FIXTURES();
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(FixturesDir() + "/wav")) files.push_back(entry);
  // Directory order is unspecified; sorting makes each run load the files in the same order.
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 6u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    // Each name carries its rate: "..._44100_...".
    int rate = 0;
    for (int r : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000}) {
      // The underscores on both sides keep 8000 from matching inside "_48000_".
      if (file.filename().string().find("_" + std::to_string(r) + "_") != std::string::npos) {
        rate = r;
      }
    }
    ASSERT_GT(rate, 0) << "no rate in the name";
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const int s = sound->Load(file.c_str(), 3, -1);
    ASSERT_GE(s, 0);
    EXPECT_EQ(sound->Frequency(s), rate);
    // The expected length comes from the separate reader above, so the loader is not checked
    // against its own result.
    EXPECT_EQ(sound->Frames(s), DataFrames(bytes));
    sound->Start(s, 1, 1);
    const double seconds = static_cast<double>(sound->Frames(s)) / rate;
    const double t = Render(seconds + 0.1);
    double energy = 0.0;
    // Both sides are summed, since a stereo file might have its sound on one of them only.
    for (size_t i = At(t); i < At(t + seconds); ++i)
      energy += left[i] * left[i] + right[i] * right[i];
    EXPECT_GT(std::sqrt(energy / (At(t + seconds) - At(t))), 0.005) << "nothing was heard";
    EXPECT_EQ(sound->PlayingCount(s), 0) << "still playing after its length";
  }
}

// The sounds the build generates for the game: each loads and is heard; the two loops go on
// past their length.
TEST_F(LoopbackSound, TheGamesOwnSoundsLoadAndPlay) {
  const fs::path data = fs::path(DATA_DIR) / "dataQV";
  if (!fs::exists(data / "eng5.wav")) GTEST_SKIP() << "build the tesvari_data target first";
  struct Case {
    const char* name;
    bool loops;
  };
  const Case cases[] = {{"hazard.wav", true},  {"eng5.wav", true},   {"hit.wav", false},
                        {"openjp.wav", false}, {"inp.wav", false},   {"engstart.wav", false},
                        {"check.wav", false},  {"clear.wav", false}, {"s.wav", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int s = sound->Load((data / c.name).c_str(), 3, -1);
    ASSERT_GE(s, 0);
    ASSERT_GT(sound->Frequency(s), 0);
    const double seconds = static_cast<double>(sound->Frames(s)) / sound->Frequency(s);
    sound->Start(s, c.loops ? 3 : 1, 1);
    const double t = Render(seconds + 0.3);
    double energy = 0.0;
    // The 0.3 s window after this point is rendered in both cases: for a loop it begins where the
    // first pass ends.
    const double from = c.loops ? seconds : 0.0;  // a loop is checked on its second pass
    for (size_t i = At(t + from); i < At(t + from + 0.3); ++i) energy += left[i] * left[i];
    EXPECT_GT(std::sqrt(energy / (At(t + from + 0.3) - At(t + from))), 0.003);
    // By now the render has run 0.3 s past the sample's length, so a once-play must be over.
    EXPECT_EQ(sound->PlayingCount(s), c.loops ? 1 : 0);
    sound->Stop(s);
  }
}

TEST_F(LoopbackSound, MissingOrBrokenFilesGiveMinusOneAndHarmNothing) {
  // In this header the format tag is at byte 20, the channels at 22, the rate at 24, the data
  // chunk's id at 36 and its size at 40. The broken copies below are cut or changed at those
  // places.
  const std::string good = WavBytes(22050, 1, SampleType::kS16, Constant(22050, 0.1, 0.2f));
  std::string noData = good.substr(0, 36);
  // The explicit length of 4 is needed because a string built from the literal alone would stop at
  // its first zero byte.
  std::string emptyData = good.substr(0, 40) + std::string("\0\0\0\0", 4);
  std::string mp3Tag = good;
  mp3Tag[20] = 0x55;
  std::string noChannels = good;
  noChannels[22] = 0;
  std::string noRate = good;
  // Eight bytes cover both the rate and the byte rate that follows it.
  std::memset(&noRate[24], 0, 8);
  std::string garbage;
  // A fixed formula fills the bytes, so a failure can be repeated with the same content.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) >> 3);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"riff only", "RIFF"},
      {"header cut short", good.substr(0, 30)},
      {"no data chunk", noData},
      {"empty data chunk", emptyData},
      {"compressed format", mp3Tag},
      {"no channels", noChannels},
      {"no rate", noRate},
      {"garbage", garbage},
      {"a png", std::string("\x89PNG\r\n\x1a\n", 8) + garbage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sound->Load(scratch.Write(std::string(c.name) + ".wav", c.bytes).c_str(), 3, -1), -1);
  }
  EXPECT_EQ(sound->Load((scratch.path + "/missing.wav").c_str(), 3, -1), -1);
  EXPECT_EQ(sound->Load(scratch.path.c_str(), 3, -1), -1) << "a folder";
  EXPECT_EQ(sound->Load(nullptr, 3, -1), -1);

  const int s = sound->Load(scratch.Write("good.wav", good).c_str(), 3, -1);
  // This test does not measure the unit level first, as that would load a sound and take handle 0.
  ASSERT_EQ(s, 0) << "refused files take no handle";
  sound->Start(s, 1, 1);
  const double t = Render(0.08);
  // The unit level is unknown here, so the check only asks for a clearly audible sound.
  EXPECT_GT(Level(t + 0.02, t + 0.08), 0.05);
}

TEST_F(LoopbackSound, OddPlayCountsAreKeptInBounds) {
  const double unit = UnitLevel();
  struct Case {
    int playCount;
    int heard;
  };
  // Zero and negative counts are raised to 1 and 100 is lowered to 16. The 20 starts are more than
  // the highest limit, so each row fills up.
  for (Case c :
       {Case{0, 1}, Case{-3, 1}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{5, 5}, Case{100, 16}}) {
    SCOPED_TRACE(c.playCount);
    // At 0.02 a play even sixteen together reach only 0.32, well below clipping.
    const int s = LoadSamples(Constant(22050, 0.2, 0.02f), 22050, c.playCount);
    for (int i = 0; i < 20; ++i) sound->Start(s, 1, 1);
    EXPECT_EQ(sound->PlayingCount(s), c.heard);
    const double t = Render(0.2);
    EXPECT_NEAR(Level(t + 0.03, t + 0.17), c.heard * 0.02 * unit, 0.005);
    sound->Stop(s);
  }
}

TEST_F(LoopbackSound, AValidReuseHandleIsLoadedOver) {
  const std::string a =
      scratch.Write("a.wav", WavBytes(22050, 1, SampleType::kS16, Constant(22050, 0.1, 0.2f)));
  const std::string b =
      scratch.Write("b.wav", WavBytes(44100, 2, SampleType::kS16, Constant(44100 * 2, 0.1, 0.2f)));
  const int first = sound->Load(a.c_str(), 3, -1);
  const int other = sound->Load(a.c_str(), 3, -1);
  sound->Start(first, 3, 1);
  // The second file differs in rate and channel count, so rate and frames both show whether the
  // old sound was fully replaced. Its 8820 samples are 4410 stereo frames.
  EXPECT_EQ(sound->Load(b.c_str(), 3, first), first);
  EXPECT_EQ(sound->Frequency(first), 44100);
  EXPECT_EQ(sound->Frames(first), 4410);
  EXPECT_EQ(sound->PlayingCount(first), 0) << "the old sound's plays went with it";
  EXPECT_EQ(sound->Frequency(other), 22050);
  // A load that fails returns -1 even with a valid handle to reuse, and the sound already there
  // must survive it.
  EXPECT_EQ(sound->Load((scratch.path + "/missing.wav").c_str(), 3, first), -1);
  EXPECT_EQ(sound->Frequency(first), 44100) << "a failed load leaves the handle alone";
  // A reuse handle that was never given out does not fail the load; the sound gets a new handle
  // instead.
  const int fresh = sound->Load(a.c_str(), 3, 12345);
  EXPECT_NE(fresh, first);
  EXPECT_NE(fresh, other);
  EXPECT_EQ(sound->Frequency(fresh), 22050);
}

// ---- No audio device ----

TEST(SilentSound, WithoutADeviceSoundsLoadAndEveryCallIsHarmless) {
  ScratchDir scratch;
  const std::string path =
      scratch.Write("a.wav", WavBytes(11025, 1, SampleType::kS16, Constant(11025, 0.5, 0.3f)));
  // With no device the object still reads files and gives out handles, so callers need no separate
  // path for silence.
  SoundSystem silent(nullptr, nullptr);
  EXPECT_FALSE(silent.audible());
  const int s = silent.Load(path.c_str(), 3, -1);
  ASSERT_GE(s, 0) << "the game still gets its handles";
  EXPECT_EQ(silent.Frequency(s), 11025);
  // Half a second at 11025 Hz is 5512.5 samples, which the generator cuts to 5512.
  EXPECT_EQ(silent.Frames(s), 5512);
  for (int handle : {s, -1, s + 7}) {
    silent.Start(handle, 3, 1);
    silent.Start(handle, 1, 0);
    silent.SetVolume(459, handle);
    silent.SetFrequency(-5, handle);
    silent.SetFrequency(400000, handle);
    EXPECT_EQ(silent.PlayingCount(handle), 0);
    silent.Stop(handle);
  }
  // The odd frequencies set above change only the playback rate; the sample's own rate is still
  // reported.
  EXPECT_EQ(silent.Frequency(s), 11025);
  EXPECT_EQ(silent.Load((scratch.path + "/missing.wav").c_str(), 3, -1), -1);
}

// These machines have no sound card: the kit opens the default device, fails and runs silent.
TEST(SilentSound, TheKitRunsWhateverTheDefaultDeviceDoes) {
  ScratchDir scratch;
  const std::string path =
      scratch.Write("e.wav", WavBytes(22050, 1, SampleType::kS16, Sine(22050, 0.5, 441.0, 0.3f)));
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    RealKit kit;
    kit.SetScreenMode(1000, 600, 32, 60);
    if (disabled) kit.DisableSound();
    ASSERT_EQ(kit.InitLibrary(), 0) << "no GL 3.3 context; run under xvfb-run";
    if (disabled) {
      // Disabled sound means no sound system at all, unlike a missing device, which leaves one
      // that is not audible. The calls below must behave the same in both cases.
      EXPECT_EQ(kit.sound(), nullptr);
    } else {
      ASSERT_NE(kit.sound(), nullptr);
      // The result is printed and not checked, because either outcome is valid and depends on the
      // machine.
      std::printf("default audio device: %s\n", kit.sound()->audible() ? "opened" : "none, silent");
    }
    const int engine = kit.LoadSound(path.c_str(), 3, -1);
    EXPECT_GE(engine, 0);
    EXPECT_EQ(kit.GetSoundFrequency(engine), 22050) << "the engine pitch is based on it";
    EXPECT_EQ(kit.LoadSound("dataQV/none.wav", 3, -1), -1);
    EXPECT_EQ(kit.LoadSound(nullptr, 3, -1), -1);
    for (int handle : {engine, -1, 99}) {
      kit.StartSound(handle, 3, 1);
      kit.StartSound(handle, 1, 1);
      kit.SetSoundVolume(459, handle);
      // This comes to 66150 - 60000 = 6150 Hz, a rate well below the sample's own.
      kit.SetSoundFrequency(22050 * 3 - 60000, handle);
      kit.StopSound(handle);
    }
    EXPECT_EQ(kit.GetSoundFrequency(-1), -1);
    EXPECT_EQ(kit.EndLibrary(), 0);
    // The handle was valid until EndLibrary; afterwards the kit must answer -1, as for an unknown
    // one, and not reach into a sound system that is gone.
    EXPECT_EQ(kit.GetSoundFrequency(engine), -1) << "nothing is left after the end";
  }
}

}  // namespace
