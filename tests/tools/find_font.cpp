// find_font.cpp -- looks faces up as the game's text part does and prints the file of each, so
// that tests can run the lookup under another fontconfig set-up (FONTCONFIG_FILE).
//
//   tesvari-find-font ROOT FACE...   (ROOT "" for the system's own font files)
// Exits 1 if any face has no file.
#include <cstdio>

#include "platform/text/font_lookup.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tesvari-find-font ROOT FACE...\n");
    return 2;
  }
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    FontFace face;
    if (FindFontFace(argv[i], false, false, face, argv[1])) {
      std::printf("%s\n", face.file.c_str());
    } else {
      std::printf("-\n");
      status = 1;
    }
  }
  return status;
}
