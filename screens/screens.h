// screens.h -- the front-end screens: title, player-code gate and selection, time of day.
#pragma once

#include "app/game_context.h"

// Returns false when Escape ends the program (EndLibrary has been called).
bool TitleFrame(GameContext& ctx);
void CodeGateFrame(GameContext& ctx);
void CodeSelectFrame(GameContext& ctx);
void TimeSelectFrame(GameContext& ctx);

// The hand-over to the time of day, from the code choice (fromCode: Escape goes back there) or
// from the gate (Escape goes back to the title).
void EnterTimeSelect(GameContext& ctx, bool fromCode);

// Lights the scene for a time of day (the daytime's light also from start-up until the first
// race); kRandomTime and values outside the five times change nothing.
void ApplyLightingPreset(GameContext& ctx, TimeOfDay time);
// What a choice of "random" becomes: one of the five times, drawn with the kit's random numbers.
TimeOfDay DrawTimeOfDay(Kit& kit);
