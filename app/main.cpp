// main.cpp -- the game: the real kit handed to the game loop.
#include "app/game_loop.h"
#include "game/language.h"
#include "files/game_folder.h"
#include "files/settings_file.h"
#include "platform/out_of_memory.h"
#include "platform/real_kit.h"

#ifndef TESVARI_INSTALLED_DATA
#define TESVARI_INSTALLED_DATA ""
#endif
#ifndef TESVARI_INSTALLED_LOCALE
#define TESVARI_INSTALLED_LOCALE ""
#endif

int main() {
  EndOnOutOfMemory();
  EnterGameFolder(TESVARI_INSTALLED_DATA);
  const GameTexts texts = PlayersTexts(CatalogueFolder(TESVARI_INSTALLED_LOCALE));
  RealKit kit;
  kit.KeepSettingsIn(SettingsPath());
  const int status = RunGame(kit, texts, &kit);
  // A kit that did not start (no display, no OpenGL 3.3) has said why; the game ended at its
  // first frame.
  return kit.started() ? status : 1;
}
