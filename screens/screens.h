// screens.h -- the front-end screens: title, player-code gate and selection, time of day.
#pragma once

#include "game/game_context.h"

// Returns false when Escape ends the program (EndLibrary has been called).
bool TitleFrame(GameContext& ctx);
void CodeGateFrame(GameContext& ctx);
void CodeSelectFrame(GameContext& ctx);
void TimeSelectFrame(GameContext& ctx);

// The hand-over to the time of day, from the code choice (fromCode: Escape goes back there) or
// from the gate (Escape goes back to the title).
void EnterTimeSelect(GameContext& ctx, bool fromCode);
