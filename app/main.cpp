// main.cpp -- the game: the real kit handed to the game loop.
#include "app/flow.h"
#include "platform/real_kit.h"

int main() {
  RealKit kit;
  return RunGame(kit);
}
