// sample_count.h -- how many samples a pixel of the picture is drawn with.
#pragma once

#include <string>

// Software OpenGL (Mesa's llvmpipe, softpipe, swrast) shades every sample on the CPU, and four
// samples cost it more than the whole scene: there the picture is drawn without multisampling.
bool IsSoftwareRenderer(const std::string& rendererName);

// The player's override from TESVARI_MSAA: 0, 2, 4 or 8; -1 when unset or anything else.
int SampleOverride(const char* value);

// The samples to draw with: the override when there is one, none on a software renderer,
// otherwise what the game asked for.
int ChooseSamples(int requested, const std::string& rendererName, int override);
