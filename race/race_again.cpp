// race_again.cpp -- R: the next race at once, with the same player code and time of day.
#include "game/controls.h"
#include "game/fade.h"
#include "race/race.h"
#include "race/race_steps.h"
#include "game/lighting.h"

namespace {

constexpr int kFadeOutFrames = 60;  // the usual one-second fade of a confirm

// R is offered on the result and in the pause; one press acts once however long it is held.
bool RaceAgainPressed(GameContext& ctx) {
  const RaceState& r = ctx.race;
  if (r.raceEnded == 0 && r.paused == 0) return false;
  return ctx.raceAgainKeyLatch.Pressed(AddedKeyHeld(ctx, kKeyR));
}

// As after the time-of-day screen: the race state cleared, with what the original would carry
// over (a crooked start after steering, the camera's swing from the last race's angle), "random"
// drawn anew, and the set-up (a new ball field, saved) on the next frame.
void SetUpNextRace(GameContext& ctx) {
  ctx.raceAgain = 0;
  ClearRaceForNext(ctx);
  ClearCarryOver(ctx);
  ctx.screenState = kRaceSetup;
  if (ctx.timeOfDayRandom == 1) {
    ctx.timeOfDay = DrawTimeOfDay(ctx.kit);
    ApplyLightingPreset(ctx, ctx.timeOfDay);
  }
}

}  // namespace

void ClearCarryOver(GameContext& ctx) {
  RaceState& r = ctx.race;
  r.steerRate = 0.0;
  r.engineFreqOffset = 0.0;
  r.engineLevel = 0.0;
  r.gear = 0;
  r.prevGear = 0;
  r.goFade = 0.0;
  r.pauseMute = 0.0;
  r.hitFlash = 0.0;
  r.ballSpin = 0.0;
  r.bretPhase = 0.0;
  r.bretGlow = 0.0;
  ctx.cameraYaw = 0.0f;
}

void RaceAgainStep(GameContext& ctx) {
  Kit& kit = ctx.kit;
  if (ctx.raceAgain == 0) {
    if (!RaceAgainPressed(ctx)) return;
    // A finished race's time is stored at once, as Backspace stores it; a race given up in the
    // pause stores nothing.
    if (ctx.race.raceEnded == 1) StoreRaceResult(ctx);
    kit.StartSound(ctx.assets.confirmSound, 1, 1);
    ctx.raceAgain = 1;
    ctx.fade = 1.0;
  }
  // The race goes on under a black curtain that closes as a screen fades after its confirm.
  const bool handOver = CountFadeOut(ctx, kFadeOutFrames);
  kit.SetBlendMode(kBlendAlpha, FadeParameter(1.0 - ctx.fade));
  kit.DrawRectangle(0, 0, static_cast<int>(ctx.screenWidth), static_cast<int>(ctx.screenHeight),
                    MakeColor(0, 0, 0), 1);
  kit.SetBlendMode(kBlendNone, 0);
  if (handOver) SetUpNextRace(ctx);
}
