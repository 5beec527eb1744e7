// synth.h -- the building blocks of the generated sounds: tones, noise, envelopes, levels.
#pragma once

#include <vector>

#include "tools/datagen/det_math.h"

namespace datagen {

using Samples = std::vector<double>;

// One cycle of a waveform with the given harmonic amplitudes (harmonic n at index n - 1),
// sampled into a table and read back with linear interpolation.
class Wavetable {
 public:
  explicit Wavetable(const std::vector<double>& harmonics);
  double At(double phase) const;  // phase in cycles; any real number

 private:
  std::vector<double> table_;
};

// Harmonic sets for the tables: saw-like (all, 1/n), square-like (odd, 1/n), soft (1/n^2).
std::vector<double> SawHarmonics(int count);
std::vector<double> SquareHarmonics(int count);
std::vector<double> SoftHarmonics(int count);

// Attack-decay envelope: linear rise over `attack` seconds, then e^(-t / decay).
double Pluck(double t, double attack, double decay);

// Adds `source` into `mix` starting at sample `start`, wrapping round the end when `wrap`
// (so that a loop's tails continue at its beginning).
void MixInto(Samples& mix, const Samples& source, long start, double gain, bool wrap);

// Scales so the largest magnitude is `peak`.
void Normalize(Samples& s, double peak);
double Peak(const Samples& s);

// One-pole low-pass run forward; with `circular` it is run twice round so that the result
// joins up with itself at the ends.
void LowPass(Samples& s, double cutoffHz, int rate, bool circular);
// A short fade in and out (seconds) so a one-shot starts and ends at silence.
void FadeEdges(Samples& s, int rate, double fadeIn, double fadeOut);

}  // namespace datagen
