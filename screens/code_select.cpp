// code_select.cpp -- the black gate after the title and the one-letter player-code choice.
#include <cstring>

#include "app/flow.h"
#include "screens/screens.h"

void CodeGateFrame(GameContext& ctx) {
  if (!CountFadeOut(ctx, 60)) return;
  if (!HasPlayerCode(ctx)) {
    ctx.screenState = kCodeSelect;
    ctx.playerCode = 1;
  } else {
    ctx.screenState = kTimeSelect;
  }
}

void CodeSelectFrame(GameContext& ctx) {
  const bool enter = ctx.kit.IsKeyDown(kKeyEnter) != 0 && ctx.codeKeysArmed == 1;
  if (ConfirmFade(ctx, enter)) {
    ctx.screenState = kTimeSelect;
    std::strcpy(ctx.playerCodeText, CodeName(ctx, ctx.playerCode));
  }
  ctx.codeKeysArmed = 1;
}
