// kit.cpp -- the parts of the kit interface that are the same for every kit.
#include "kit/kit.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Formats printf-style into a string; long texts are not cut.
std::vector<char> Format(const char* format, va_list args) {
  std::vector<char> buffer(256);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
  va_end(copy);
  if (n >= static_cast<int>(buffer.size())) {
    buffer.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
  } else if (n < 0) {
    buffer[0] = '\0';
  }
  return buffer;
}

}  // namespace

unsigned MakeColor(int r, int g, int b) {
  auto clamp = [](int v) { return static_cast<unsigned>(std::clamp(v, 0, 255)); };
  return (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

void Kit::DrawFormattedText(int x, int y, unsigned color, int font, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vector<char> text = Format(format, args);
  va_end(args);
  DrawText(x, y, color, font, format, text.data());
}

int Kit::MeasureFormattedText(int font, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vector<char> text = Format(format, args);
  va_end(args);
  return MeasureText(font, format, text.data());
}
