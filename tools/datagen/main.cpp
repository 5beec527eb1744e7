// main.cpp -- tesvari-datagen OUTPUT_DIR: writes the game's data folder (dataQV/) there.
#include <cstdio>

#include "tools/datagen/datagen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  return datagen::GenerateGameData(argv[1]) ? 0 : 1;
}
