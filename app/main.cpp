// main.cpp -- the game: the real kit handed to the game loop.
#include "app/flow.h"
#include "platform/files/game_folder.h"
#include "platform/real_kit.h"

#ifndef TESVARI_INSTALLED_DATA
#define TESVARI_INSTALLED_DATA ""
#endif

int main() {
  EnterGameFolder(TESVARI_INSTALLED_DATA);
  RealKit kit;
  const int status = RunGame(kit);
  // A kit that did not start (no display, no OpenGL 3.3) has said why; the game ended at its
  // first frame.
  return kit.started() ? status : 1;
}
