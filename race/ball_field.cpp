// ball_field.cpp -- the hundred balls: spin, placement, drawing and the collision test.
#include "race/race.h"
#include "race/race_steps.h"

void SpinBalls(GameContext&) {}
void DrawBalls(GameContext&, bool) {}
