// hud.cpp -- the heads-up display over the race.
#include "race/race_steps.h"

void DrawHud(GameContext&) {}
