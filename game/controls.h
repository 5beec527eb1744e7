// controls.h -- the keys as the screens read them, and the controls panel that F1 shows.
#pragma once

#include "game/game_context.h"

// Whether a key is held, for the screens: the kit's answer, except that no key reaches them
// while the controls panel is up or a race again is on its way, and Escape not while the press
// that the panel saw is still held. In those cases the kit is not asked.
bool KeyHeld(GameContext& ctx, int keyCode);
// The same for the reads the original game never made (R, Up, and its own keys where it did
// not read them), through the kit's IsAddedKeyDown.
bool AddedKeyHeld(GameContext& ctx, int keyCode);

// Escape as the way back on the screens where the original game did not read it (the code and
// time-of-day choices): a fresh press, read with IsAddedKeyDown so that a game played
// without it makes the original kit calls. Once it has acted it is held back (below).
bool BackPressed(GameContext& ctx);
// The Escape press now held, if any, reaches no screen until it is released: a player who went
// back to the title with it, or gave a race up, is not also thrown out of the game.
void HoldEscapeBack(GameContext& ctx);

// Last in every frame: F1 opens and closes the panel, Escape closes it. While it is up it is
// drawn over the picture, in the player's language, and a race stands paused.
void ControlsPanelStep(GameContext& ctx);
