// result.cpp -- the result over the ended race: placing, veil, texts, leaving for the title.
#include "app/flow.h"
#include "race/race.h"
#include "race/race_steps.h"

void ResultStep(GameContext& ctx) {
  ConfirmPress(ctx, ctx.kit.IsKeyDown(kKeyBackspace) != 0);
  if (ctx.confirmPending == 1 && CountFadeOut(ctx, 0)) ctx.screenState = kTitle;
}
