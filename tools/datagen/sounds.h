// sounds.h -- the game's WAV sounds: music, engine loop and the one-shot effects.
#pragma once

#include <string>

namespace datagen {

bool WriteSounds(const std::string& dir);

}  // namespace datagen
