// centred_text.h -- a white or coloured text drawn centred on a point, from its measured width.
#pragma once

#include "game/game_context.h"
#include "game/game_math.h"

// How the measured width is halved: the HUD halves it as an integer first, the result screen and
// the lines that name keys as a double. The two differ by a pixel for an odd width.
enum class HalfWidth { kWhole, kExact };

// Measures the text with its format and values, then draws it with the same ones centred on cx.
template <typename... Args>
void DrawCentredText(GameContext& ctx, double cx, int y, unsigned color, int font, HalfWidth half,
                     const char* format, Args... args) {
  const int width = ctx.kit.MeasureFormattedText(font, format, args...);
  const double x = half == HalfWidth::kWhole ? cx - width / 2 : cx - width / 2.0;
  ctx.kit.DrawFormattedText(TruncToInt(x), y, color, font, format, args...);
}
