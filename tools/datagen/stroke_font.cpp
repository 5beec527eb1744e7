// stroke_font.cpp -- the glyph table (chamfered, racing-style shapes) and text layout.
#include "tools/datagen/stroke_font.h"

#include <cstdlib>
#include <map>
#include <vector>

namespace datagen {
namespace {

// The width is what the pen advances by, without the letter gap. It doesn't bound the strokes: the
// tail of Q reaches x = 4.2 and y = 6.2 in a cell 4 wide and 6 tall.
struct Glyph {
  double width;        // grid units
  const char* strokes; // "x,y x,y ...; x,y ..." polylines separated by ';'
};

// Built on the first call and shared after that. The small letters are only a partial set (there
// is no b, d or g, for example), so new texts should be tried with FontCovers.
const std::map<char, Glyph>& Glyphs() {
  static const std::map<char, Glyph> glyphs = {
      {'A', {4, "0,6 0,1 1,0 3,0 4,1 4,6; 0,3.5 4,3.5"}},
      {'B', {4, "0,6 0,0 3,0 4,1 4,2 3,3 0,3; 3,3 4,4 4,5 3,6 0,6"}},
      {'C', {4, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"}},
      {'D', {4, "0,0 3,0 4,1 4,5 3,6 0,6 0,0"}},
      {'E', {4, "4,0 0,0 0,6 4,6; 0,3 3,3"}},
      {'F', {4, "4,0 0,0 0,6; 0,3 3,3"}},
      {'G', {4, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.5 2.5,3.5"}},
      {'H', {4, "0,0 0,6; 4,0 4,6; 0,3 4,3"}},
      {'I', {2, "0,0 2,0; 1,0 1,6; 0,6 2,6"}},
      {'J', {4, "4,0 4,5 3,6 1,6 0,5"}},
      {'K', {4, "0,0 0,6; 4,0 1,3 0,3; 1,3 4,6"}},
      {'L', {4, "0,0 0,6 4,6"}},
      {'M', {5, "0,6 0,0 2.5,3.5 5,0 5,6"}},
      {'N', {4, "0,6 0,0 4,6 4,0"}},
      {'O', {4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"}},
      {'P', {4, "0,6 0,0 3,0 4,1 4,2 3,3 0,3"}},
      {'Q', {4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0; 2.5,4.5 4.2,6.2"}},
      {'R', {4, "0,6 0,0 3,0 4,1 4,2 3,3 0,3; 2,3 4,6"}},
      {'S', {4, "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"}},
      {'T', {4, "0,0 4,0; 2,0 2,6"}},
      {'U', {4, "0,0 0,5 1,6 3,6 4,5 4,0"}},
      {'V', {4, "0,0 2,6 4,0"}},
      {'W', {5, "0,0 1.2,6 2.5,2 3.8,6 5,0"}},
      {'X', {4, "0,0 4,6; 4,0 0,6"}},
      {'Y', {4, "0,0 2,3 4,0; 2,3 2,6"}},
      {'Z', {4, "0,0 4,0 0,6 4,6"}},
      {'0', {4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0; 3,1.5 1,4.5"}},
      {'1', {3, "0.5,1 1.5,0 1.5,6; 0,6 3,6"}},
      {'2', {4, "0,1 1,0 3,0 4,1 4,2 0,6 4,6"}},
      {'3', {4, "0,1 1,0 3,0 4,1 4,2 3,3 1.5,3; 3,3 4,4 4,5 3,6 1,6 0,5"}},
      {'4', {4, "3,6 3,0 0,4 4,4"}},
      {'5', {4, "4,0 0,0 0,3 3,3 4,4 4,5 3,6 0,6"}},
      {'6', {4, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"}},
      {'7', {4, "0,0 4,0 1.5,6"}},
      {'8', {4, "1,3 0,2 0,1 1,0 3,0 4,1 4,2 3,3 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"}},
      {'9', {4, "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 1,6 0,5"}},
      {'a', {4, "0.5,2 3,2 4,3 4,6; 4,4 1,4 0,4.8 0,5.2 0.8,6 4,6"}},
      {'c', {4, "4,2 1,2 0,3 0,5 1,6 4,6"}},
      {'e', {4, "0,4 4,4 4,3 3,2 1,2 0,3 0,5 1,6 4,6"}},
      {'i', {1, "0.5,2 0.5,6; 0.5,0.2 0.5,0.6"}},
      {'k', {4, "0,0 0,6; 3.5,2 0,4.5; 1.3,3.6 3.5,6"}},
      {'l', {1, "0.5,0 0.5,6"}},
      {'n', {4, "0,6 0,2; 0,3 1,2 3,2 4,3 4,6"}},
      {'o', {4, "1,2 3,2 4,3 4,5 3,6 1,6 0,5 0,3 1,2"}},
      {'r', {3, "0,2 0,6; 0,3.2 1.2,2 3,2"}},
      {'s', {4, "4,2 1,2 0,2.8 0,3.2 1,4 3,4 4,4.8 4,5.2 3,6 0,6"}},
      {'t', {3, "1,0 1,5 2,6 3,6; 0,2 3,2"}},
      {'u', {4, "0,2 0,5 1,6 3,6 4,5; 4,2 4,6"}},
      {'v', {4, "0,2 2,6 4,2"}},
      {'~', {4, "0,3.4 1,2.6 3,3.4 4,2.6"}},
      {':', {1, "0.5,2 0.5,2.3; 0.5,5.7 0.5,6"}},
      {'!', {1, "0.5,0 0.5,4.2; 0.5,5.8 0.5,6"}},
      {'.', {1, "0.5,5.8 0.5,6"}},
      {'-', {3, "0,3 3,3"}},
      {'/', {4, "0,6 4,0"}},
      {' ', {2.2, ""}},
  };
  return glyphs;
}

// The polylines of one glyph, in grid units.
std::vector<std::vector<Point>> Parse(const char* strokes) {
  // Starts with one empty line to receive the first points. The space glyph therefore parses to a
  // single empty polyline, which TextStrokes drops.
  std::vector<std::vector<Point>> lines(1);
  const char* p = strokes;
  while (*p) {
    if (*p == ';') {
      lines.emplace_back();
      ++p;
      continue;
    }
    if (*p == ' ') {
      ++p;
      continue;
    }
    // strtod leaves end at the character that stopped it: the comma after x, then the space, ';'
    // or end of string after y. Each token must be a full "x,y" pair, since nothing here checks
    // the format. "0,3.5 4,3.5" gives (0, 3.5) and (4, 3.5).
    char* end = nullptr;
    double x = std::strtod(p, &end);
    p = end + 1;  // the comma
    double y = std::strtod(p, &end);
    p = end;
    lines.back().push_back({x, y});
  }
  return lines;
}

}  // namespace

// Empty text counts as covered. The layout functions skip unknown characters silently, so this is
// the way to find them.
bool FontCovers(const std::string& text) {
  for (char c : text)
    if (!Glyphs().count(c)) return false;
  return true;
}

double TextWidth(const std::string& text, const TextStyle& style) {
  // The grid is 6 units from cap line to baseline, so a height of 48 makes a unit 8 pixels.
  const double unit = style.height / 6.0;
  double width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto it = Glyphs().find(text[i]);
    if (it == Glyphs().end()) continue;
    width += it->second.width * unit;
    // The gap goes between letters, not after the last. "AB" in the default style is 32 + 9.6 + 32
    // pixels, plus 8 for the caps, or 81.6.
    if (i + 1 < text.size()) width += style.spacing * unit;
  }
  // Half a stroke sticks out on each side, and the slant pushes the cap line right by slant *
  // height.
  return width + 2 * style.weight + style.slant * style.height;
}

std::vector<std::vector<Point>> TextStrokes(const std::string& text, double left, double top,
                                            const TextStyle& style) {
  const double unit = style.height / 6.0;
  std::vector<std::vector<Point>> strokes;
  // Moved in by half a stroke, so that the round cap of a stroke at x = 0 touches `left` instead
  // of crossing it.
  double pen = left + style.weight;
  for (char c : text) {
    auto it = Glyphs().find(c);
    if (it == Glyphs().end()) continue;
    for (const auto& line : Parse(it->second.strokes)) {
      std::vector<Point> points;
      for (const Point& g : line) {
        double y = top + g.y * unit;
        // The shear is zero at the baseline and largest at the cap line: with height 48 and slant
        // 0.2 the top moves right by 9.6 pixels. Points below the baseline move slightly left.
        double x = pen + g.x * unit + style.slant * (top + style.height - y);
        points.push_back({x, y});
      }
      if (!points.empty()) strokes.push_back(points);
    }
    // Added after the last letter too, which does no harm because the pen isn't used again. Any
    // change to the advance has to be made in TextWidth as well, or centred text will drift.
    pen += (it->second.width + style.spacing) * unit;
  }
  return strokes;
}

void StrokeText(Mask& mask, const std::string& text, double left, double top, const TextStyle& style) {
  for (const auto& line : TextStrokes(text, left, top, style)) StrokePolyline(mask, line, style.weight);
}

void StrokeTextCentered(Mask& mask, const std::string& text, double cx, double cy,
                        const TextStyle& style) {
  // Half the height above cy puts the middle of the capitals on cy. Across, the whole width
  // counts, caps and slant included, so slanted text is centred by its full extent.
  StrokeText(mask, text, cx - TextWidth(text, style) / 2, cy - style.height / 2, style);
}

}  // namespace datagen
