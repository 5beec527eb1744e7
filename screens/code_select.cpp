// code_select.cpp -- the black gate after the title and the one-letter player-code choice.
#include <cstdio>

#include "app/flow.h"
#include "app/texts.h"
#include "screens/screens.h"

namespace {

constexpr int kFirstCode = 1;   // "A"; index 0 ("--") cannot be chosen
constexpr int kLastCode = 26;   // "Z"

// One arrow key: a press steps once however long it is held, with no wrap-around at either end
// (the end press is still latched, silently). Unarmed keys only clear their latch.
void CodeArrow(GameContext& ctx, int key, int& latch, int step) {
  if (ctx.kit.IsKeyDown(key) && ctx.codeKeysArmed == 1) {
    if (latch == 0) {
      const int next = ctx.playerCode + step;
      if (next >= kFirstCode && next <= kLastCode) {
        ctx.kit.StartSound(ctx.assets.selectSound, 1, 1);
        ctx.playerCode = next;
      }
    }
    latch = 1;
  } else {
    latch = 0;
  }
}

}  // namespace

// Draws nothing and reads no key: the title's hand-over left confirmPending at 1, so the gate
// only counts on, black, until the 61st count.
void CodeGateFrame(GameContext& ctx) {
  if (!CountFadeOut(ctx, 60)) return;
  if (!HasPlayerCode(ctx)) {
    ctx.screenState = kCodeSelect;
    ctx.playerCode = kFirstCode;
  } else {
    ctx.screenState = kTimeSelect;
  }
}

void CodeSelectFrame(GameContext& ctx) {
  Kit& kit = ctx.kit;
  // While the fade-out runs, the arrows and their latches are left alone.
  if (ctx.confirmPending == 0) {
    CodeArrow(ctx, kKeyLeft, ctx.leftKeyLatch, -1);
    CodeArrow(ctx, kKeyRight, ctx.rightKeyLatch, +1);
  }

  const unsigned white = MakeColor(255, 255, 255);
  kit.SetBlendMode(kBlendAdd, FadeParameter(ctx.fade));
  const char* format = Texts().arrowChoice.c_str();
  const char* letter = CodeName(ctx, ctx.playerCode);
  const int w = kit.MeasureFormattedText(ctx.assets.consolas150Font, format, letter);
  kit.DrawFormattedText(static_cast<int>(ctx.screenWidth / 2 - w / 2),
                        static_cast<int>(ctx.screenHeight * 0.45), white,
                        ctx.assets.consolas150Font, format, letter);
  kit.DrawFormattedText(10, 10, white, ctx.assets.meiryo18Font, "%s",
                        Texts().codeSelectHelp.c_str());

  // The first frame only arms the keys, so an Enter still held from the title cannot pick a
  // code unseen; from the second frame on Enter confirms.
  const bool enter = kit.IsKeyDown(kKeyEnter) != 0 && ctx.codeKeysArmed == 1;
  if (ConfirmFade(ctx, enter)) {
    ctx.screenState = kTimeSelect;
    // The code is fixed for the rest of the run.
    std::snprintf(ctx.playerCodeText, sizeof ctx.playerCodeText, "%s",
                  CodeName(ctx, ctx.playerCode));
  }
  ctx.codeKeysArmed = 1;
}
