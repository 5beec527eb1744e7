// time_select.cpp -- the time-of-day choice before every race.
#include "app/flow.h"
#include "app/texts.h"
#include "screens/screens.h"

namespace {

constexpr int kRandomEntry = 0;  // "random", resolved at the hand-over
constexpr int kLastEntry = 5;

// One arrow key: a press steps once however long it is held, with no wrap-around.
void TimeArrow(GameContext& ctx, int key, int& latch, int step) {
  if (ctx.kit.IsKeyDown(key)) {
    if (latch == 0) {
      const int next = ctx.timeOfDay + step;
      if (next >= kRandomEntry && next <= kLastEntry) {
        ctx.kit.StartSound(ctx.assets.selectSound, 1, 1);
        ctx.timeOfDay = next;
      }
    }
    latch = 1;
  } else {
    latch = 0;
  }
}

}  // namespace

void TimeSelectFrame(GameContext& ctx) {
  Kit& kit = ctx.kit;
  // The latches are shared with the code screen; while the fade-out runs they are left alone.
  if (ctx.confirmPending == 0) {
    TimeArrow(ctx, kKeyLeft, ctx.leftKeyLatch, -1);
    TimeArrow(ctx, kKeyRight, ctx.rightKeyLatch, +1);
  }

  const unsigned white = MakeColor(255, 255, 255);
  kit.SetBlendMode(kBlendAdd, FadeParameter(ctx.fade));
  const char* format = Texts().arrowChoice.c_str();
  const int entry = ctx.timeOfDay >= kRandomEntry && ctx.timeOfDay <= kLastEntry ? ctx.timeOfDay
                                                                                 : kRandomEntry;
  const char* name = ctx.timeNames[entry];
  const int w = kit.MeasureFormattedText(ctx.assets.meiryo50Font, format, name);
  kit.DrawFormattedText(static_cast<int>(ctx.screenWidth / 2 - w / 2),
                        static_cast<int>(ctx.screenHeight * 0.45), white,
                        ctx.assets.meiryo50Font, format, name);
  kit.DrawFormattedText(10, 10, white, ctx.assets.meiryo18Font, "%s",
                        Texts().timeSelectHelp.c_str());

  // Enter still held from the code screen confirms at once: only confirmPending guards it.
  if (ConfirmFade(ctx, kit.IsKeyDown(kKeyEnter) != 0)) {
    ctx.screenState = kRaceSetup;
    // A confirmed "random" is replaced by the drawn preset, so the next visit opens there.
    if (ctx.timeOfDay == kRandomEntry) ctx.timeOfDay = kit.RandomUpTo(4) + 1;
    ApplyLightingPreset(ctx, ctx.timeOfDay);
  }
}
