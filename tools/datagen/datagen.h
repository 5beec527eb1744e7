// datagen.h -- writes the whole game data folder (images, models, sounds).
#pragma once

#include <string>

namespace datagen {

// Creates `dir` if needed and writes every data file into it. False if any file failed.
bool GenerateGameData(const std::string& dir);

}  // namespace datagen
