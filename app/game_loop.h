// game_loop.h -- start-up and the frame loop: the game's top, which runs the screens in order.
#pragma once

#include "game/game_context.h"

// Start-up: kit settings, every asset, lights, text tables, the ranking, the music loop.
void StartUp(GameContext& ctx);

// One pass of the frame loop: present, window messages, clear, then the screens in order.
// Returns false once the game is over (a loop-head call failed or Escape on the title);
// EndLibrary has then been called.
bool RunFrame(GameContext& ctx);

// While ctx runs (null once it is over): a display that goes away ends this game as a closed
// window does, its waiting time stored or rescued before the program ends.
void EndGameWithTheDisplay(GameContext* ctx);

// Start-up with these texts, the frame loop until the game ends, and EndLibrary. Returns the exit
// status.
int RunGame(Kit& kit, const GameTexts& texts, SettingsKeeper* settings = nullptr);
