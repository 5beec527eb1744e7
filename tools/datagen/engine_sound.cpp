// engine_sound.cpp -- the engine: a one-second loop of a small four-cylinder petrol engine
// (exhaust pulses firing 100 times a second through the pipe's resonances, with combustion
// noise at each firing), and the starter-then-catch one-shot.
//
// The game plays the loop from about 0.45 to 2 times its own rate, so the firing note sweeps
// roughly 45 to 200 Hz. Every firing is mixed round the end of the loop, so its end runs on
// into its start.
#include "tools/datagen/sound_parts.h"

namespace datagen {
namespace {

constexpr int kRate = 44100;
constexpr int kLoop = kRate;   // one second
constexpr int kFirings = 100;  // firings in the loop: the note's fundamental in Hz
constexpr int kFiringGap = kLoop / kFirings;
constexpr int kPulseLength = kFiringGap * 5;  // a pulse has died away 50 ms after its firing

// The pressure pulse of one firing as the tailpipe lets it out: a few damped resonances of the
// pipe and silencer, each swelling in over a fraction of a millisecond so that no firing
// starts with a jump.
Samples ExhaustPulse() {
  struct Resonance {
    double hz, decaySeconds, gain;
  };
  // A body at the firing note, the silencer's boom, a hollow mid and a little rasp on top.
  static const Resonance kResonances[] = {
      {120, 0.0040, 1.00}, {340, 0.0035, -1.00}, {800, 0.0020, 1.10}, {1900, 0.0010, -0.55}};
  Samples pulse(kPulseLength, 0.0);
  for (int i = 0; i < kPulseLength; ++i) {
    double t = static_cast<double>(i) / kRate;
    double swell = 1.0 - Exp(-t / 0.0004);
    for (const Resonance& r : kResonances)
      pulse[i] += r.gain * swell * Exp(-t / r.decaySeconds) * Sin(kTwoPi * r.hz * t);
  }
  return pulse;
}

// How strongly each firing burns: a little uneven, changing smoothly from one to the next, as
// in a real engine (and so the loop has no pattern shorter than itself).
std::vector<double> FiringStrengths(Random& random) {
  std::vector<double> raw(kFirings), smooth(kFirings);
  for (double& v : raw) v = random.Signed();
  for (int k = 0; k < kFirings; ++k)
    smooth[k] = (raw[(k + kFirings - 1) % kFirings] + 2 * raw[k] + raw[(k + 1) % kFirings]) / 4;
  for (double& v : smooth) v = 1.0 + 0.12 * v;
  return smooth;
}

// Rotates the loop to begin where the wave crosses zero most gently, so that the first play
// starts without a jump and the last sample runs on into the first.
void StartAtQuietCrossing(Samples& s) {
  size_t best = 0;
  double bestScore = 1e9;
  for (size_t i = 1; i < s.size(); ++i) {
    if ((s[i - 1] < 0) == (s[i] < 0)) continue;
    double score = std::fabs(s[i]) + std::fabs(s[i] - s[i - 1]);
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  Samples rotated(s.begin() + static_cast<long>(best), s.end());
  rotated.insert(rotated.end(), s.begin(), s.begin() + static_cast<long>(best));
  s = rotated;
}

}  // namespace

Samples MakeEngineLoop() {
  Samples s(kLoop, 0.0);
  Random random(0xE9E5);
  const std::vector<double> strengths = FiringStrengths(random);
  const Samples pulse = ExhaustPulse();
  for (int k = 0; k < kFirings; ++k)
    MixInto(s, pulse, static_cast<long>(k) * kFiringGap, strengths[k], true);

  // Combustion noise: a hiss between about 500 Hz and 2.5 kHz, steady underneath and in bursts
  // just after each firing.
  Samples noise(kLoop);
  for (double& v : noise) v = random.Signed();
  for (int pass = 0; pass < 3; ++pass) LowPass(noise, 2500, kRate, true);
  Samples low = noise;
  LowPass(low, 500, kRate, true);
  Samples bursts(kLoop, 0.0);
  Samples burst(kFiringGap * 2);
  for (size_t i = 0; i < burst.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    burst[i] = (1.0 - Exp(-t / 0.0005)) * Exp(-t / 0.003);
  }
  for (int k = 0; k < kFirings; ++k)
    MixInto(bursts, burst, static_cast<long>(k) * kFiringGap, strengths[k], true);
  for (int i = 0; i < kLoop; ++i) s[i] += 1.6 * (noise[i] - low[i]) * (0.25 + bursts[i]);

  Normalize(s, 0.5);
  StartAtQuietCrossing(s);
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
