// main.cpp -- the game: the real kit handed to the game loop.
#include "app/flow.h"
#include "platform/game_folder.h"
#include "platform/real_kit.h"

#ifndef TESVARI_INSTALLED_DATA
#define TESVARI_INSTALLED_DATA ""
#endif

int main() {
  EnterGameFolder(TESVARI_INSTALLED_DATA);
  RealKit kit;
  return RunGame(kit);
}
