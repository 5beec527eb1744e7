// datagen.cpp -- the generator's one entry point: every part of the data folder in turn.
#include "tools/datagen/datagen.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/datagen/images.h"
#include "tools/datagen/models.h"
#include "tools/datagen/sounds.h"

namespace datagen {

bool GenerateGameData(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!std::filesystem::is_directory(dir, error)) {
    std::fprintf(stderr, "tesvari-datagen: cannot create the folder %s\n", dir.c_str());
    return false;
  }
  bool ok = WriteImages(dir);
  ok = WriteModels(dir) && ok;
  ok = WriteSounds(dir) && ok;
  return ok;
}

}  // namespace datagen
