// icon.h -- the game's window icon (also installed as the desktop icon).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The 64 x 64 icon: RGBA, rows top first. A red ball on a dark road with a white centre line.
std::vector<uint8_t> MakeGameIcon();

// The same picture at size x size pixels (a multiple of 64), for desktops that ask for a larger
// icon; each pixel is the mean of the design's colour at size / 64 x size / 64 points in it.
std::vector<uint8_t> MakeGameIcon(int size);

// The same picture as a scalable SVG image, 64 units square.
std::string MakeGameIconSvg();
