// game_math.h -- the game's angle constants and its one conversion to the kit's ints.
#pragma once

// Angles are radians written out from degrees with this pi.
constexpr double kPi = 3.14159265358979;
constexpr double kFiveDegrees = 0.08726646259971639;  // the balls' spin and the prompts' pulse
// The heading of a car facing down the course (+Z), at the start and after every race.
constexpr double kStartHeading = -1.570796326794895;

// Truncation toward zero for the kit's int arguments, held to int's range so that no value the
// game can reach (a car far past the finish, NaN from a damaged file) turns into undefined
// behaviour.
inline int TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}
