// images.h -- the game's PNG images: title logo, prompts, race signs and HUD pieces.
#pragma once

#include <string>

namespace datagen {

// Writes every image of the data folder into `dir`. False if a file could not be written.
bool WriteImages(const std::string& dir);

}  // namespace datagen
