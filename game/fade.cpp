// fade.cpp -- the confirm-then-fade hand-over shared by the screens.
#include "game/fade.h"

namespace {
constexpr double kBlinkPerFadeFrame = 0.34906585039886556;  // 20 degrees
constexpr double kFadeOutStep = 0.02;
constexpr double kFadeInStep = 0.1111111111111111;
}  // namespace

void ConfirmPress(GameContext& ctx, bool pressed, int extraSound) {
  // A key still held during the fade-out neither replays the sounds nor restarts the count.
  if (!pressed || ctx.confirmPending != 0) return;
  ctx.kit.StartSound(ctx.assets.confirmSound, 1, 1);
  if (extraSound != -1) ctx.kit.StartSound(extraSound, 1, 1);
  ctx.confirmPending = 1;
}

bool CountFadeOut(GameContext& ctx, int waitFrames) {
  ctx.fadeFrames += 1;
  ctx.blinkPhase += kBlinkPerFadeFrame;
  // From 1.0 this reaches zero after 50 frames and is near -0.2 by frame 60, hence the reset at
  // the hand-over.
  ctx.fade -= kFadeOutStep;
  if (ctx.fadeFrames <= waitFrames) return false;
  ctx.fadeFrames = 0;
  ctx.confirmPending = 0;
  ctx.fade = 0.0;
  return true;
}

// The gap to 1.0 shrinks by a tenth each call: 0.0 gives 0.1, 0.19, 0.271, and 1.0 stays put.
void FadeInStep(GameContext& ctx) { ctx.fade = (ctx.fade + kFadeInStep) * 0.9; }

bool ConfirmFade(GameContext& ctx, bool pressed, int extraSound) {
  ConfirmPress(ctx, pressed, extraSound);
  // The frame of the press already counts, as ConfirmPress has just set confirmPending.
  if (ctx.confirmPending == 1) return CountFadeOut(ctx, 60);
  FadeInStep(ctx);
  return false;
}
