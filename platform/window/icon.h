// icon.h -- the game's window icon (also installed as the desktop icon).
#pragma once

#include <cstdint>
#include <vector>

// The 64 x 64 icon: RGBA, rows top first. A red ball on a dark road with a white centre line.
std::vector<uint8_t> MakeGameIcon();
