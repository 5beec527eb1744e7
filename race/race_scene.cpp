// race_scene.cpp -- the race in 3D: sky colour, chase camera, car, headlight, the two passes.
#include "race/race.h"
#include "race/race_steps.h"

void DrawRaceBackground(GameContext&) {}
void UpdateChaseCamera(GameContext&) {}
void DrawRaceScene(GameContext& ctx) {
  DrawBalls(ctx, true);
  DrawBalls(ctx, false);
}
void UnbindShadowMap(GameContext&) {}
