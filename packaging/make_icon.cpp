// make_icon.cpp -- writes the window's icon for the desktop: a PNG at one of the sizes of the
// icon theme's folders, or the scalable SVG.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/icon.h"

// Draws the game's icon and writes it to the output path, as SVG text or as a square RGBA bitmap
// saved as PNG. The exit status is 0 on success, 1 when the output fails and 2 on bad arguments.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tesvari-icon 64x64|128x128|256x256|scalable OUTPUT\n");
    return 2;
  }
  if (std::strcmp(argv[1], "scalable") == 0) {
    const std::string svg = MakeGameIconSvg();
    std::FILE* file = std::fopen(argv[2], "wb");
    const bool ok = file != nullptr && std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
    // Buffered bytes may fail to reach the disk only at the close, so its result counts too.
    return file != nullptr && std::fclose(file) == 0 && ok ? 0 : 1;
  }
  int size = 0, height = 0;
  char end = 0;
  // The %c catches trailing text: 64x64 fills two fields and passes, 64x64a fills three and is
  // refused, as is 96x96, since 96 % 64 is 32.
  if (std::sscanf(argv[1], "%dx%d%c", &size, &height, &end) != 2 || height != size || size < 64 ||
      size % 64 != 0) {
    std::fprintf(stderr, "tesvari-icon: no icon of size %s\n", argv[1]);
    return 2;
  }
  std::vector<uint8_t> pixels = MakeGameIcon(size);
  // The surface borrows the pixels, so the vector must outlive it.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size, size, 32,
                                                            size * 4, SDL_PIXELFORMAT_RGBA32);
  const bool ok = surface != nullptr && IMG_SavePNG(surface, argv[2]) == 0;
  SDL_FreeSurface(surface);
  return ok ? 0 : 1;
}
