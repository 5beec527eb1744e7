// make_icon.cpp -- writes the window's icon as a PNG for the desktop entry.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <vector>

#include "platform/window/icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tesvari-icon OUTPUT.png\n");
    return 2;
  }
  std::vector<uint8_t> pixels = MakeGameIcon();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 64, 64, 32, 64 * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
  const bool ok = surface != nullptr && IMG_SavePNG(surface, argv[1]) == 0;
  SDL_FreeSurface(surface);
  return ok ? 0 : 1;
}
