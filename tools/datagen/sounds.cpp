// sounds.cpp -- every WAV of the data folder: the music and engine loops and the one-shots.
//
// One-shots peak at 0.3 of full scale, so the three copies the game may overlap never clip.
#include "tools/datagen/sounds.h"

#include "tools/datagen/file_out.h"
#include "tools/datagen/sound_parts.h"
#include "tools/datagen/synth.h"
#include "tools/datagen/wav_writer.h"

namespace datagen {
namespace {

constexpr int kRate = 44100;
constexpr double kOneShotPeak = 0.3;

Samples Blank(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0); }

// A bell: a few inharmonic partials, each decaying at its own rate.
void Bell(Samples& s, double start, double hz, double decay, double gain) {
  // Frequency ratio and level of each partial. The ratio also divides the decay time, so the high
  // partials die first: at a decay of 0.5 s the 5.4 partial gets about 0.09 s.
  static const double kPartials[4][2] = {{1.0, 1.0}, {2.0, 0.5}, {2.76, 0.35}, {5.4, 0.15}};
  // Adds to what is already there and rings to the end of the buffer, so notes can overlap. The
  // start is cut to a whole sample, so t may begin a hair below zero, where Pluck gives 0.
  for (size_t i = static_cast<size_t>(start * kRate); i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate - start;
    for (const auto& p : kPartials)
      s[i] += gain * p[1] * Sin(kTwoPi * hz * p[0] * t) * Pluck(t, 0.002, decay / p[0]);
  }
}

// A brassy note from a wavetable, held then released.
void Brass(Samples& s, const Wavetable& wave, double start, double hz, double hold, double gain) {
  for (size_t i = static_cast<size_t>(start * kRate); i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate - start;
    // A 20 ms rise, full level until hold, then an exponential fall. A hold shorter than the rise
    // would make the level jump.
    double env = Clamp(t / 0.02, 0.0, 1.0) * (t < hold ? 1.0 : Exp(-(t - hold) / 0.12));
    s[i] += gain * env * wave.At(hz * t);
  }
}

// Three layers: a thump falling in pitch, a burst of dulled noise and a wobbling tone. Fixed seed,
// so the noise is the same on each run.
Samples Hit() {
  Samples s = Blank(0.7);
  Random random(0x41);
  double phase = 0, boing = 0;
  Samples noise(s.size());
  for (double& v : noise) v = random.Signed();
  LowPass(noise, 2500, kRate, false);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // The frequency changes, so the phase is summed sample by sample; it starts at 160 Hz and
    // sinks towards 40.
    phase += (40 + 120 * Exp(-t / 0.05)) / kRate;
    // Starts near 390 Hz (260 * 1.5) and settles around 260, swaying by 3% 18 times a second.
    boing += (260 * (1 + 0.5 * Exp(-t / 0.08)) * (1 + 0.03 * Sin(kTwoPi * 18 * t))) / kRate;
    s[i] = 1.0 * Sin(kTwoPi * phase) * Pluck(t, 0.002, 0.16) +
           1.4 * noise[i] * Pluck(t, 0.001, 0.06) +
           0.45 * Sin(kTwoPi * boing) * Pluck(t, 0.01, 0.2);
  }
  // Brings the last sample to exactly zero so the cut end doesn't click. It comes before Normalize
  // so that the peak is measured on the finished samples.
  FadeEdges(s, kRate, 0.0, 0.05);
  Normalize(s, kOneShotPeak);
  return s;
}

Samples Confirm() {
  Samples s = Blank(0.8);
  Bell(s, 0.0, NoteHz(88), 0.35, 1.0);   // E6
  // Enters while the first bell still rings; Normalize settles the level of the sum.
  Bell(s, 0.09, NoteHz(95), 0.45, 1.0);  // B6
  FadeEdges(s, kRate, 0.0, 0.05);
  Normalize(s, kOneShotPeak);
  return s;
}

Samples Select() {
  Samples s = Blank(0.07);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // A falling chirp, from 1500 Hz to about 1220 Hz at 0.07 s.
    phase += (1500 - 4000 * t) / kRate;
    double x = Sin(kTwoPi * phase);
    s[i] = (x + Sin(kTwoPi * 3 * phase) / 3) * Pluck(t, 0.001, 0.018);
  }
  FadeEdges(s, kRate, 0.0, 0.01);
  Normalize(s, kOneShotPeak);
  return s;
}

Samples Check() {
  Samples s = Blank(1.1);
  Bell(s, 0.0, NoteHz(81), 0.5, 1.0);   // A5
  Bell(s, 0.0, NoteHz(88), 0.5, 0.7);   // E6
  Bell(s, 0.12, NoteHz(93), 0.6, 0.8);  // A6
  FadeEdges(s, kRate, 0.0, 0.08);
  Normalize(s, kOneShotPeak);
  return s;
}

Samples Clear() {
  Samples s = Blank(2.2);
  const Wavetable brass(SawHarmonics(16));
  const int notes[4] = {72, 76, 79, 84};  // C5 E5 G5 C6
  // Three short notes at 0, 0.13 and 0.26 s; the held chord follows on the same step at 0.39 s.
  for (int i = 0; i < 3; ++i) Brass(s, brass, i * 0.13, NoteHz(notes[i]), 0.1, 0.5);
  Brass(s, brass, 0.39, NoteHz(notes[3]), 0.9, 0.6);
  Brass(s, brass, 0.39, NoteHz(76), 0.9, 0.35);
  Brass(s, brass, 0.39, NoteHz(79), 0.9, 0.35);
  Bell(s, 0.39, NoteHz(96), 0.8, 0.5);
  // Filtering changes the peak, so it has to come before Normalize.
  LowPass(s, 5000, kRate, false);
  FadeEdges(s, kRate, 0.0, 0.3);
  Normalize(s, kOneShotPeak);
  return s;
}

Samples Tick() {
  Samples s = Blank(0.06);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    s[i] = (Sin(kTwoPi * 1760 * t) + 0.5 * Sin(kTwoPi * 2640 * t)) * Pluck(t, 0.001, 0.012);
  }
  FadeEdges(s, kRate, 0.0, 0.01);
  Normalize(s, kOneShotPeak);
  return s;
}

// The rate must be the one the samples were made at, or pitch and length will change on playback.
bool Save(const std::string& dir, const char* name, const Samples& s, int rate) {
  return WriteFileBytes(dir + "/" + name, EncodeWav(s, rate));
}

}  // namespace

bool WriteSounds(const std::string& dir) {
  bool ok = Save(dir, "hazard.wav", MakeMusic(), MusicRate());
  // Save stands to the left of &&, so one failed file doesn't keep the later ones from being
  // written.
  ok = Save(dir, "eng5.wav", MakeEngineLoop(), kRate) && ok;
  ok = Save(dir, "hit.wav", Hit(), kRate) && ok;
  ok = Save(dir, "openjp.wav", Confirm(), kRate) && ok;
  ok = Save(dir, "inp.wav", Select(), kRate) && ok;
  ok = Save(dir, "engstart.wav", MakeEngineStart(), kRate) && ok;
  ok = Save(dir, "check.wav", Check(), kRate) && ok;
  ok = Save(dir, "clear.wav", Clear(), kRate) && ok;
  ok = Save(dir, "s.wav", Tick(), kRate) && ok;
  return ok;
}

}  // namespace datagen
