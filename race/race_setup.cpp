// race_setup.cpp -- the one-frame race set-up: a fresh ball field, the engine, the start position.
#include "race/race.h"

void RaceSetupFrame(GameContext& ctx) {
  ctx.screenState = kRace;
  ctx.kit.StartSound(ctx.assets.engineSound, 3, 1);
  ctx.race.carPos = MakeVec3(500, 0, -500);
  ctx.race.heading = -1.570796326794895;
}
