// time_select.cpp -- the time-of-day choice before every race.
#include "app/flow.h"
#include "screens/screens.h"

void TimeSelectFrame(GameContext& ctx) {
  if (ConfirmFade(ctx, ctx.kit.IsKeyDown(kKeyEnter) != 0)) {
    ctx.screenState = kRaceSetup;
    if (ctx.timeOfDay == 0) ctx.timeOfDay = ctx.kit.RandomUpTo(4) + 1;
    ApplyLightingPreset(ctx, ctx.timeOfDay);
  }
}
