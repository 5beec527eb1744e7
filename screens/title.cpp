// title.cpp -- the title screen: orbiting view, ranking board, averages, music key, start.
#include "app/flow.h"
#include "screens/screens.h"

bool TitleFrame(GameContext& ctx) {
  if (ctx.kit.IsKeyDown(kKeyEscape)) {
    ctx.kit.EndLibrary();
    return false;
  }
  if (ConfirmFade(ctx, ctx.kit.IsKeyDown(kKeyEnter) != 0, ctx.assets.engineStartSound)) {
    ctx.confirmPending = 1;  // the gate counts on at once
    ctx.screenState = kCodeGate;
    ctx.kit.SetModelOpacity(ctx.assets.stageModel, 1.0f);
    ctx.kit.SetModelOpacity(ctx.assets.carModel, 1.0f);
  }
  return true;
}
