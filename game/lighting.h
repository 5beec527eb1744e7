// lighting.h -- the lighting presets of the five times of day, for the time choice and a new race.
#pragma once

#include "game/game_context.h"

// Lights the scene for a time of day (the daytime's light also from start-up until the first
// race); kRandomTime and values outside the five times change nothing.
void ApplyLightingPreset(GameContext& ctx, TimeOfDay time);
// What a choice of "random" becomes: one of the five times, drawn with the kit's random numbers.
TimeOfDay DrawTimeOfDay(Kit& kit);
