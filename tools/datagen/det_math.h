// det_math.h -- arithmetic that gives the same bits on every machine: sine, exponent, random.
//
// The data files must be byte-identical wherever they are built, so the generator does not
// lean on the C library's sin/exp (their last bit differs between library versions). These
// use only +, -, *, / and fmod/ldexp, which IEEE 754 defines exactly.
#pragma once

#include <cmath>
#include <cstdint>

namespace datagen {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Sine to about 1e-12, by reduction to [-pi/2, pi/2] and a Taylor series.
inline double Sin(double x) {
  double r = std::fmod(x, kTwoPi);
  if (r > kPi) r -= kTwoPi;
  if (r < -kPi) r += kTwoPi;
  if (r > kPi / 2) r = kPi - r;
  if (r < -kPi / 2) r = -kPi - r;
  double r2 = r * r;
  double term = r;
  double sum = r;
  for (int n = 1; n <= 9; ++n) {
    term = -term * r2 / ((2.0 * n) * (2.0 * n + 1.0));
    sum += term;
  }
  return sum;
}

inline double Cos(double x) { return Sin(x + kPi / 2); }

// e^x to about 1e-14 relative: x = k ln 2 + r with |r| <= ln2 / 2.
inline double Exp(double x) {
  if (x < -700.0) return 0.0;
  if (x > 700.0) x = 700.0;
  const double ln2 = 0.69314718055994530942;
  double k = std::floor(x / ln2 + 0.5);
  double r = x - k * ln2;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n <= 16; ++n) {
    term = term * r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
inline double NoteHz(double note) { return 440.0 * Exp((note - 69.0) / 12.0 * 0.69314718055994530942); }

inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A small fixed-seed generator (xorshift64*), so noise and scatter are the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [-1, 1).
  double Signed() { return Unit() * 2.0 - 1.0; }

 private:
  uint64_t state_;
};

}  // namespace datagen
