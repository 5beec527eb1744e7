// stroke_font.h -- a small built-in line font for the texts in the game's images.
//
// Glyphs are polylines on a grid 6 units tall (capitals from y = 0 to the baseline at y = 6,
// small letters from y = 2), drawn as round-capped strokes. No system font is involved, so the
// images come out the same on every machine.
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/canvas.h"

namespace datagen {

struct TextStyle {
  double height = 48;     // cap height in pixels
  double weight = 4;      // half the stroke width in pixels
  double slant = 0.0;     // italic shear: x moves right by slant per pixel of height
  double spacing = 1.2;   // gap between letters in grid units
};

// Width in pixels of the text as StrokeText draws it (stroke caps included).
double TextWidth(const std::string& text, const TextStyle& style);
// The strokes of the text laid out as StrokeText draws them (x right, y down, in pixels).
std::vector<std::vector<Point>> TextStrokes(const std::string& text, double left, double top,
                                            const TextStyle& style);
// Draws the text with its cap line at `top` and its left edge at `left`.
void StrokeText(Mask& mask, const std::string& text, double left, double top, const TextStyle& style);
// Draws the text centred on (cx, cy) (the middle of the capitals).
void StrokeTextCentered(Mask& mask, const std::string& text, double cx, double cy,
                        const TextStyle& style);
// True when the font has a glyph for every character of the text.
bool FontCovers(const std::string& text);

}  // namespace datagen
