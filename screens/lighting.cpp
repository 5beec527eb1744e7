// lighting.cpp -- the five lighting presets of the times of day.
#include "screens/screens.h"

void ApplyLightingPreset(GameContext& ctx, int index) { (void)ctx; (void)index; }
