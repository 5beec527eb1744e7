// music.cpp -- the background tune: sixteen bars in A minor at 120 beats a minute (32 s), with
// a pad, bass, arpeggio, lead and drums. Every note is mixed round the end of the loop, so the
// tails of the last bar sound under the first and the loop joins without a seam.
//
// It is made at 44,100 samples a second, so that nothing in it folds back from above half the
// rate and a sound card's resampling adds no images of its own. The pad holds each bar's chord
// into the next, so the tune never falls silent between the short notes.
#include <cstdlib>
#include <sstream>
#include <string>

#include "tools/datagen/sound_parts.h"
#include "tools/datagen/synth.h"

namespace datagen {
namespace {

constexpr int kRate = 44100;
constexpr int kBeat = kRate / 2;         // 120 beats a minute
constexpr int kEighth = kBeat / 2;
constexpr int kBar = kBeat * 4;
constexpr int kBars = 16;

struct Chord {
  int bass;      // MIDI note of the bass root
  int tones[4];  // arpeggio notes
};

const Chord kAm{45, {57, 60, 64, 69}}, kF{41, {53, 57, 60, 65}}, kC{48, {55, 60, 64, 67}},
    kG{43, {55, 59, 62, 67}}, kE{40, {56, 59, 62, 64}}, kEm{40, {55, 59, 64, 67}};

const Chord kChords[kBars] = {kAm, kF, kC, kG, kAm, kF, kG, kE,
                              kF,  kG, kEm, kAm, kF, kG, kE, kE};

// The lead, one bar a line: note:eighths ("r" rests). Note names with octave, '#' for sharp.
const char* const kMelody[kBars] = {
    "A4:2 C5:2 E5:3 D5:1",       "C5:2 A4:2 F5:3 E5:1",      "E5:2 G5:2 C6:2 B5:1 G5:1",
    "D5:3 B4:1 G4:2 r:2",        "A4:1 B4:1 C5:1 E5:1 A5:3 G5:1", "F5:2 E5:2 C5:2 A4:2",
    "B4:2 D5:2 G5:2 F5:1 D5:1",  "E5:3 G#5:1 B5:2 r:2",      "A5:2 G5:1 F5:1 E5:2 C5:2",
    "B4:2 D5:1 G5:1 F5:2 D5:2",  "E5:2 G5:1 B5:1 A5:2 G5:2", "A5:4 E5:2 C5:2",
    "F5:1 A5:1 C6:2 A5:2 F5:2",  "G5:1 B5:1 D6:2 B5:2 G5:2", "G#5:2 B5:2 E6:2 D6:1 B5:1",
    "E6:3 B5:1 G#5:2 E5:2"};

int MidiOf(const std::string& name) {
  static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int note = kSteps[name[0] - 'A'];
  size_t i = 1;
  if (name[i] == '#') {
    ++note;
    ++i;
  }
  return note + 12 * (std::atoi(name.c_str() + i) + 1);
}

// A tone of `seconds` with a plucked envelope; vibrato in cents for the lead.
Samples Tone(const Wavetable& wave, double hz, double seconds, double attack, double decay,
             double vibratoCents) {
  Samples s(static_cast<size_t>(seconds * kRate));
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double wobble = vibratoCents > 0 && t > 0.12 ? Sin(kTwoPi * 5.5 * t) * vibratoCents / 1731.0 : 0;
    phase += hz * (1.0 + wobble) / kRate;
    double release = Clamp((seconds - t) / 0.03, 0.0, 1.0);
    s[i] = wave.At(phase) * Pluck(t, attack, decay) * release;
  }
  return s;
}

Samples Kick() {
  Samples s(static_cast<size_t>(0.3 * kRate));
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    phase += (45 + 110 * Exp(-t / 0.03)) / kRate;
    s[i] = Sin(kTwoPi * phase) * Pluck(t, 0.002, 0.09);
  }
  return s;
}

Samples Noise(double seconds, double decay, double cutoff, uint64_t seed, bool highPass) {
  Random random(seed);
  Samples s(static_cast<size_t>(seconds * kRate));
  for (double& v : s) v = random.Signed();
  Samples low = s;
  LowPass(low, cutoff, kRate, false);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double v = highPass ? s[i] - low[i] : low[i];
    s[i] = v * Pluck(t, 0.001, decay);
  }
  return s;
}

}  // namespace

Samples MakeMusic() {
  Samples mix(static_cast<size_t>(kBar) * kBars, 0.0);
  const Wavetable bassWave(SawHarmonics(12));
  const Wavetable arpWave(SquareHarmonics(9));
  const Wavetable padWave(SoftHarmonics(6));
  const Wavetable leadWave([] {
    std::vector<double> h = SawHarmonics(10);
    for (size_t n = 0; n < h.size(); ++n) h[n] *= n % 2 ? 0.6 : 1.0;  // a hollow, reedy saw
    return h;
  }());
  const Samples kick = Kick();
  const Samples snare = Noise(0.22, 0.07, 1800, 0x5A4E, false);
  const Samples snareCrack = Noise(0.12, 0.03, 3000, 0x5A4F, true);
  const Samples hat = Noise(0.06, 0.012, 6000, 0x4A7, true);

  for (int bar = 0; bar < kBars; ++bar) {
    const long barStart = static_cast<long>(bar) * kBar;
    const Chord& chord = kChords[bar];
    // Pad: the chord held softly through the bar and into the next.
    for (int tone : chord.tones)
      MixInto(mix, Tone(padWave, NoteHz(tone), 2.15, 0.08, 8.0, 0), barStart, 0.07, true);
    // Bass: driving eighths, root and octave.
    for (int e = 0; e < 8; ++e) {
      int note = chord.bass + (e % 4 == 3 ? 12 : 0);
      MixInto(mix, Tone(bassWave, NoteHz(note), 0.24, 0.004, 0.18, 0), barStart + e * kEighth, 0.32,
              true);
    }
    // Arpeggio: sixteenths up and down the chord, quiet.
    for (int k = 0; k < 16; ++k) {
      static const int kOrder[8] = {0, 1, 2, 3, 2, 1, 2, 3};
      int note = chord.tones[kOrder[k % 8]] + 12;
      MixInto(mix, Tone(arpWave, NoteHz(note), 0.12, 0.003, 0.05, 0), barStart + k * kEighth / 2,
              0.09, true);
    }
    // Lead.
    std::istringstream tokens(kMelody[bar]);
    std::string token;
    long at = barStart;
    while (tokens >> token) {
      size_t colon = token.find(':');
      int eighths = std::atoi(token.c_str() + colon + 1);
      std::string name = token.substr(0, colon);
      if (name != "r") {
        double seconds = eighths * static_cast<double>(kEighth) / kRate * 0.95;
        MixInto(mix, Tone(leadWave, NoteHz(MidiOf(name)), seconds, 0.01, 0.6, 12), at, 0.22, true);
      }
      at += static_cast<long>(eighths) * kEighth;
    }
    // Drums: kick on 1 and 3 (and the "and" of 4 on odd bars), snare on 2 and 4, hats on eighths.
    for (int beat = 0; beat < 4; ++beat) {
      long beatStart = barStart + static_cast<long>(beat) * kBeat;
      if (beat % 2 == 0) MixInto(mix, kick, beatStart, 0.55, true);
      if (beat % 2 == 1) {
        MixInto(mix, snare, beatStart, 0.22, true);
        MixInto(mix, snareCrack, beatStart, 0.25, true);
      }
    }
    if (bar % 2 == 1) MixInto(mix, kick, barStart + 7 * kEighth, 0.45, true);
    for (int e = 0; e < 8; ++e) MixInto(mix, hat, barStart + e * kEighth, e % 2 ? 0.10 : 0.16, true);
  }
  LowPass(mix, 7000, kRate, true);  // takes the edge off the wavetable tops
  Normalize(mix, 0.45);
  return mix;
}

int MusicRate() { return kRate; }

}  // namespace datagen
