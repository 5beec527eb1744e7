// synth.cpp -- wavetables, envelopes, mixing and simple filters for the generated sounds.
#include "tools/datagen/synth.h"

#include <cmath>

namespace datagen {

// Stores one cycle in 4096 points; harmonics[n] is the level of n + 1 times the base frequency.
// The sum isn't scaled, so the peak depends on the levels given.
Wavetable::Wavetable(const std::vector<double>& harmonics) : table_(4096) {
  for (size_t i = 0; i < table_.size(); ++i) {
    double x = kTwoPi * static_cast<double>(i) / table_.size();
    double v = 0;
    for (size_t n = 0; n < harmonics.size(); ++n) v += harmonics[n] * Sin(x * (n + 1));
    table_[i] = v;
  }
}

// The phase is in cycles, not radians, and may be of any size or negative, as only its fraction is
// used.
double Wavetable::At(double phase) const {
  double f = (phase - std::floor(phase)) * table_.size();
  size_t i = static_cast<size_t>(f);
  double t = f - i;
  // The last entry blends into the first, so the cycle closes smoothly.
  size_t j = (i + 1) % table_.size();
  // A tiny negative phase can round to a fraction of exactly 1.0, which would index one past the
  // end.
  i %= table_.size();
  return table_[i] + (table_[j] - table_[i]) * t;
}

std::vector<double> SawHarmonics(int count) {
  std::vector<double> h(count);
  for (int n = 1; n <= count; ++n) h[n - 1] = 1.0 / n;
  return h;
}

std::vector<double> SquareHarmonics(int count) {
  std::vector<double> h(count);
  // Even harmonics keep their place as zeros, so a count of 9 gives five sounding ones.
  for (int n = 1; n <= count; ++n) h[n - 1] = n % 2 ? 1.0 / n : 0.0;
  return h;
}

std::vector<double> SoftHarmonics(int count) {
  std::vector<double> h(count);
  for (int n = 1; n <= count; ++n) h[n - 1] = 1.0 / (n * n);
  return h;
}

// Rises in a straight line to 1 at `attack`, then falls to 1/e of that in each further `decay`
// seconds.
double Pluck(double t, double attack, double decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return Exp(-(t - attack) / decay);
}

void MixInto(Samples& mix, const Samples& source, long start, double gain, bool wrap) {
  const long n = static_cast<long>(mix.size());
  for (size_t i = 0; i < source.size(); ++i) {
    long at = start + static_cast<long>(i);
    // The second step brings negative positions into range: with n = 100, 105 lands on 5 and -3 on
    // 97. Wrapping needs a non-empty mix.
    if (wrap) at = ((at % n) + n) % n;
    if (at < 0 || at >= n) continue;
    mix[at] += source[i] * gain;
  }
}

double Peak(const Samples& s) {
  double peak = 0;
  for (double v : s) peak = std::fmax(peak, std::fabs(v));
  return peak;
}

void Normalize(Samples& s, double peak) {
  double p = Peak(s);
  // Silence stays as it is, which avoids a division by zero.
  if (p <= 0) return;
  for (double& v : s) v *= peak / p;
}

void LowPass(Samples& s, double cutoffHz, int rate, bool circular) {
  if (s.empty()) return;
  double a = 1.0 - Exp(-kTwoPi * cutoffHz / rate);
  // Starting at the first sample spares a one-shot the filter's climb from zero.
  double y = circular ? 0.0 : s[0];
  // For a loop, the first pass only settles y, so the second starts from the state the loop's end
  // leaves and the seam stays smooth.
  int passes = circular ? 2 : 1;
  Samples out(s.size());
  for (int pass = 0; pass < passes; ++pass)
    for (size_t i = 0; i < s.size(); ++i) {
      // Reads s and writes out, so the second pass filters the original samples again, not
      // filtered ones.
      y += a * (s[i] - y);
      out[i] = y;
    }
  s = out;
}

void FadeEdges(Samples& s, int rate, double fadeIn, double fadeOut) {
  const size_t in = static_cast<size_t>(fadeIn * rate), out = static_cast<size_t>(fadeOut * rate);
  for (size_t i = 0; i < in && i < s.size(); ++i) s[i] *= static_cast<double>(i) / in;
  // Counts back from the end: the last sample gets factor 0. A fade longer than the sound stops at
  // its first sample.
  for (size_t i = 0; i < out && i < s.size(); ++i) s[s.size() - 1 - i] *= static_cast<double>(i) / out;
}

}  // namespace datagen
