// choice.cpp -- the arrow keys and the centred choice line of the two choice screens.
#include "screens/choice.h"

#include "game/controls.h"

// Steps a caller's value by key press within bounds, and draws the chosen name with its
// instruction.
void ChoiceArrow(GameContext& ctx, int key, PressLatch& latch, bool armed, int step, int& value,
                 int first, int last) {
  // The latch is called even with the key up or unarmed, since that call is what clears it.
  if (!latch.Pressed(KeyHeld(ctx, key) && armed)) return;
  const int next = value + step;
  // With last 26, a step from 26 to 27 changes nothing and stays silent.
  if (next >= first && next <= last) {
    ctx.kit.StartSound(ctx.assets.selectSound, 1, 1);
    value = next;
  }
}

void DrawChoice(GameContext& ctx, int font, const char* name, const char* instruction) {
  Kit& kit = ctx.kit;
  const unsigned white = MakeColor(255, 255, 255);
  const char* format = ctx.texts.arrowChoice.c_str();
  const int w = kit.MeasureFormattedText(font, format, name);
  kit.DrawFormattedText(static_cast<int>(ctx.screenWidth / 2 - w / 2),
                        static_cast<int>(ctx.screenHeight * 0.45), white, font, format, name);
  // Passed through "%s", so a percent sign in the instruction is drawn as text.
  kit.DrawFormattedText(10, 10, white, ctx.assets.meiryo18Font, "%s", instruction);
}
