// race.h -- the race screens: the one-frame set-up and the race frame.
#pragma once

#include "game/game_context.h"

void RaceSetupFrame(GameContext& ctx);
void RaceFrame(GameContext& ctx);

// Ends the race, for a finish and every crash alike; the end chime plays once per race.
void EndRace(GameContext& ctx);
