// race_frame.cpp -- one race frame, its steps in their fixed order.
#include "app/flow.h"
#include "race/race.h"

void EndRace(GameContext& ctx) {
  RaceState& r = ctx.race;
  r.raceEnded = 1;
  if (r.chimePlayed[1] == 0) {
    ctx.kit.StartSound(ctx.assets.clearSound, 1, 1);
    r.chimePlayed[1] = 1;
  }
}

void RaceFrame(GameContext& ctx) {
  RaceState& r = ctx.race;
  if (r.raceEnded == 0) return;
  ConfirmPress(ctx, ctx.kit.IsKeyDown(kKeyBackspace) != 0);
  if (ctx.confirmPending == 1 && CountFadeOut(ctx, 0)) ctx.screenState = kTitle;
}
