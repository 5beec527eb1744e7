// time_select.cpp -- the time-of-day choice before every race.
#include "app/controls.h"
#include "app/flow.h"
#include "screens/choice.h"
#include "screens/screens.h"

namespace {

constexpr int kRandomEntry = 0;  // "random", resolved at the hand-over
constexpr int kLastEntry = 5;

}  // namespace

void TimeSelectFrame(GameContext& ctx) {
  Kit& kit = ctx.kit;
  // The latches are shared with the code screen; while the fade-out runs they are left alone.
  if (ctx.confirmPending == 0) {
    ChoiceArrow(ctx, kKeyLeft, ctx.leftKeyLatch, true, -1, ctx.timeOfDay, kRandomEntry,
                kLastEntry);
    ChoiceArrow(ctx, kKeyRight, ctx.rightKeyLatch, true, +1, ctx.timeOfDay, kRandomEntry,
                kLastEntry);
  }

  kit.SetBlendMode(kBlendAdd, FadeParameter(ctx.fade));
  const int entry = ctx.timeOfDay >= kRandomEntry && ctx.timeOfDay <= kLastEntry ? ctx.timeOfDay
                                                                                 : kRandomEntry;
  DrawChoice(ctx, ctx.assets.meiryo50Font, ctx.timeNames[entry], ctx.texts.timeSelectHelp.c_str());

  // Enter still held from the code screen confirms at once: only confirmPending guards it.
  if (ConfirmFade(ctx, KeyHeld(ctx, kKeyEnter))) {
    ctx.screenState = kRaceSetup;
    // A confirmed "random" is replaced by the drawn preset, so the next visit opens there; a
    // race again draws anew.
    ctx.timeOfDayRandom = ctx.timeOfDay == kRandomEntry ? 1 : 0;
    if (ctx.timeOfDay == kRandomEntry) ctx.timeOfDay = kit.RandomUpTo(4) + 1;
    ApplyLightingPreset(ctx, ctx.timeOfDay);
  }
}
