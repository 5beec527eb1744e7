// sound_parts.h -- the makers of the longer sounds, each in its own file.
#pragma once

#include "tools/datagen/synth.h"

namespace datagen {

// The background tune, a seamless loop at MusicRate() samples a second.
Samples MakeMusic();
int MusicRate();
// The engine loop at 44100 Hz: a whole number of cycles of every component in one second.
Samples MakeEngineLoop();
// The starter and the engine catching, at 44100 Hz.
Samples MakeEngineStart();

}  // namespace datagen
