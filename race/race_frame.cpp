// race_frame.cpp -- one race frame, its steps in their fixed order.
#include "race/race.h"
#include "race/race_steps.h"

void EndRace(GameContext& ctx) {
  RaceState& r = ctx.race;
  r.raceEnded = 1;
  if (r.chimePlayed[1] == 0) {
    ctx.kit.StartSound(ctx.assets.clearSound, 1, 1);
    r.chimePlayed[1] = 1;
  }
}

void RaceFrame(GameContext& ctx) {
  DrawRaceBackground(ctx);
  EngineSoundOutput(ctx);
  GearAndPitch(ctx);
  if (ctx.race.paused == 0) UpdateChaseCamera(ctx);  // while paused the camera stays
  FinishTest(ctx);
  SpeedClockAndKeys(ctx);
  if (ctx.race.paused == 0) MoveCar(ctx);
  SpinBalls(ctx);
  CourseBounds(ctx);
  DrawRaceScene(ctx);  // car, headlight, shadow pass with the ball collisions, main pass
  DrawHud(ctx);
  if (ctx.race.raceEnded == 1) ResultStep(ctx);
  StartLine(ctx);
  PauseStep(ctx);
  UnbindShadowMap(ctx);
}
