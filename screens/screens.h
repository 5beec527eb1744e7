// screens.h -- the front-end screens: title, player-code gate and selection, time of day.
#pragma once

#include "app/game_context.h"

// Returns false when Escape ends the program (EndLibrary has been called).
bool TitleFrame(GameContext& ctx);
void CodeGateFrame(GameContext& ctx);
void CodeSelectFrame(GameContext& ctx);
void TimeSelectFrame(GameContext& ctx);

constexpr int kDaytimePreset = 2;  // also the lighting from start-up until the first race
// Applies lighting preset 1..5 (early morning, daytime, evening, midnight, dawn) to the kit.
void ApplyLightingPreset(GameContext& ctx, int index);
