// choice.h -- what the two choice screens (player code, time of day) share.
#pragma once

#include "game/game_context.h"

// One arrow key of a choice: a press moves value by step once however long it is held, with a
// click, and never past first or last (a press at either end is latched silently). While the
// key is up, or not armed, its latch is cleared.
void ChoiceArrow(GameContext& ctx, int key, PressLatch& latch, bool armed, int step, int& value,
                 int first, int last);

// "← name →" centred on the screen's middle (the width halved as an integer) at 45 % height,
// then the instruction line at the top left; both in white with the blend mode in force.
void DrawChoice(GameContext& ctx, int font, const char* name, const char* instruction);
