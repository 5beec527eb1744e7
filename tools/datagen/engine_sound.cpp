// engine_sound.cpp -- the engine: a one-second loop of a lumpy four-stroke note (22 Hz and its
// harmonics, firing at 44 Hz) with combustion noise, and the starter-then-catch one-shot.
//
// The game plays the loop from about 0.4 to 3 times its own rate, so it idles low at 1x. Every
// component repeats a whole number of times in the loop, so its end runs on into its start.
#include "tools/datagen/sound_parts.h"

namespace datagen {
namespace {

constexpr int kRate = 44100;
constexpr double kCycleHz = 22.0;  // one crank cycle of two revolutions: 22 in the loop

// Harmonic k of the cycle: strongest around the firing frequency (k = 2) and its multiples,
// with a broad exhaust resonance near 400 Hz; fixed phases from the seed.
double HarmonicLevel(int k) {
  double f = k * kCycleHz;
  double base = 1.0 / (1.0 + 0.1 * k);  // rolls off so 3x speed stays a growl, not a buzz
  double firing = (k % 2 == 0) ? 1.0 : 0.45;  // the half orders make it lumpy
  double resonance = 1.0 + 1.6 * Exp(-((f - 420) * (f - 420)) / (2 * 160.0 * 160.0));
  return base * firing * resonance;
}

}  // namespace

Samples MakeEngineLoop() {
  Samples s(kRate, 0.0);
  Random random(0xE9E5);
  for (int k = 1; k <= 90; ++k) {  // up to about 2 kHz
    double level = HarmonicLevel(k);
    double phase = random.Unit() * kTwoPi;
    double w = kTwoPi * k * kCycleHz / kRate;
    for (int i = 0; i < kRate; ++i) s[i] += level * Sin(w * i + phase);
  }
  // Combustion noise in bursts at each firing, filtered round the loop so it joins up.
  Samples noise(kRate);
  for (double& v : noise) v = random.Signed();
  LowPass(noise, 1200, kRate, true);
  LowPass(noise, 1200, kRate, true);
  const double firingHz = 2 * kCycleHz;
  for (int i = 0; i < kRate; ++i) {
    double cycle = static_cast<double>(i) * firingHz / kRate;
    double within = cycle - static_cast<long>(cycle);
    double burst = Exp(-within / 0.18);
    s[i] += 9.0 * noise[i] * burst;
  }
  Normalize(s, 0.5);
  return s;
}

Samples MakeEngineStart() {
  const double seconds = 2.2;
  Samples s(static_cast<size_t>(seconds * kRate), 0.0);
  Random random(0x57A7);
  std::vector<double> phases(40);
  for (double& p : phases) p = random.Unit();
  double crank = 0;  // engine cycles turned so far
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // Starter: 0 to 0.7 s, slow uneven turning; then it catches, revs up and settles.
    double hz;
    if (t < 0.7) hz = 5.0 + 2.0 * Sin(kTwoPi * 2.5 * t);
    else if (t < 1.0) hz = 5.0 + (t - 0.7) / 0.3 * 45.0;
    else hz = 22.0 + 28.0 * Exp(-(t - 1.0) / 0.35);
    crank += hz / kRate;
    double v = 0;
    for (int k = 1; k <= 40; ++k) {
      double level = (k % 2 == 0 ? 1.0 : 0.45) / (1.0 + 0.08 * k);
      v += level * Sin(kTwoPi * (k * crank + phases[k - 1]));
    }
    double starterWhine = t < 0.85 ? 0.25 * Sin(kTwoPi * 310 * t) * (0.6 + 0.4 * Sin(kTwoPi * crank * 4)) : 0;
    double level = t < 0.7 ? 0.35 : (t < 1.0 ? 0.35 + (t - 0.7) / 0.3 * 0.65 : 1.0);
    s[i] = v * level + starterWhine;
  }
  FadeEdges(s, kRate, 0.01, 0.5);
  Normalize(s, 0.3);
  return s;
}

}  // namespace datagen
