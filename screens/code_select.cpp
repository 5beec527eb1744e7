// code_select.cpp -- the black gate after the title and the one-letter player-code choice.
#include <cstdio>

#include "game/controls.h"
#include "game/fade.h"
#include "screens/choice.h"
#include "screens/screens.h"

namespace {

constexpr int kFirstCode = 1;   // "A"; index 0 ("--") cannot be chosen
constexpr int kLastCode = kPlayerCodeCount;  // "Z"

}  // namespace

// Draws nothing and reads no key: the title's hand-over left confirmPending at 1, so the gate
// only counts on, black, until the 61st count.
void CodeGateFrame(GameContext& ctx) {
  if (!CountFadeOut(ctx, 60)) return;
  if (!HasPlayerCode(ctx)) {
    ctx.screenState = kCodeSelect;
    ctx.playerCode = kFirstCode;
  } else {
    EnterTimeSelect(ctx, false);
  }
}

void CodeSelectFrame(GameContext& ctx) {
  Kit& kit = ctx.kit;
  // Escape goes back to the title at once, which fades in from the next frame; the next visit
  // opens as the first did, the keys armed on its second frame.
  if (ctx.confirmPending == 0 && BackPressed(ctx)) {
    kit.StartSound(ctx.assets.selectSound, 1, 1);
    ctx.screenState = kTitle;
    ctx.fade = 0.0;
    ctx.codeKeysArmed = 0;
    return;
  }
  // While the fade-out runs, the arrows and their latches are left alone.
  if (ctx.confirmPending == 0) {
    // The first frame of the screen only arms the keys.
    const bool armed = ctx.codeKeysArmed == 1;
    ChoiceArrow(ctx, kKeyLeft, ctx.leftKeyLatch, armed, -1, ctx.playerCode, kFirstCode, kLastCode);
    ChoiceArrow(ctx, kKeyRight, ctx.rightKeyLatch, armed, +1, ctx.playerCode, kFirstCode,
                kLastCode);
  }

  kit.SetBlendMode(kBlendAdd, FadeParameter(ctx.fade));
  DrawChoice(ctx, ctx.assets.consolas150Font, CodeName(ctx, ctx.playerCode),
             ctx.texts.codeSelectHelp.c_str());

  // The first frame only arms the keys, so an Enter still held from the title cannot pick a
  // code unseen; from the second frame on Enter confirms.
  const bool enter = KeyHeld(ctx, kKeyEnter) && ctx.codeKeysArmed == 1;
  if (ConfirmFade(ctx, enter)) {
    EnterTimeSelect(ctx, true);
    // The code is fixed for the rest of the run, once a race has been set up with it.
    std::snprintf(ctx.playerCodeText, sizeof ctx.playerCodeText, "%s",
                  CodeName(ctx, ctx.playerCode));
  }
  ctx.codeKeysArmed = 1;
}
