// text.h -- fonts found through fontconfig, texts rendered with SDL_ttf and cached as textures.
#pragma once

class Render2D;

class TextRenderer {
 public:
  explicit TextRenderer(Render2D& render2d);
  ~TextRenderer();
};
