// race_frame.cpp -- one race frame, its steps in their fixed order.
#include "race/race.h"
#include "race/race_steps.h"

// Pause freezes only the camera, the keys with the clock, and the movement; everything else,
// the balls' spin and collisions included, goes on.
void RaceFrame(GameContext& ctx) {
  DrawRaceBackground(ctx);
  EngineSoundOutput(ctx);
  GearAndPitch(ctx);
  if (ctx.race.paused == 0) UpdateChaseCamera(ctx);  // while paused the camera stays
  UpdateThrottleRoom(ctx);
  FinishTest(ctx);
  SpeedClockAndKeys(ctx);
  if (ctx.race.paused == 0) MoveCar(ctx);  // also after the end, so the car rolls out
  SpinBalls(ctx);
  CourseBounds(ctx);
  PlaceCarAndHeadlight(ctx);
  BeginShadowPass(ctx);
  for (int i = 0; i < UsedBallCount(ctx.race); ++i) {
    DrawBall(ctx, i);
    BallHitTest(ctx, i);  // each ball once a frame, right after it went into the shadow map
  }
  EndShadowPass(ctx);
  DrawMainPass(ctx);
  FadeHudFlashes(ctx);
  DrawHud(ctx);
  DrawStartHint(ctx);
  if (ctx.race.raceEnded == 1) ResultStep(ctx);
  StartLine(ctx);
  PauseStep(ctx);
  DrawPauseHint(ctx);
  GiveUpStep(ctx);
  RaceAgainStep(ctx);
  UnbindShadowMap(ctx);
}
