// text.h -- the kit's fonts and texts: faces found by font_lookup.h, texts rendered with
// SDL_ttf and drawn from text_cache.h.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/render/blend.h"
#include "platform/text/font_lookup.h"
#include "platform/text/text_cache.h"

class Render2D;

class TextRenderer {
 public:
  // cacheEntries and cacheBytes bound the rendered texts kept as textures.
  explicit TextRenderer(Render2D& render2d, size_t cacheEntries = 512,
                        size_t cacheBytes = 48u << 20);
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // A font handle, or -1 when no face could be opened. size in pixels; thickness above 6 is
  // bold; fontType bit 0 draws a black outline of outlineSize pixels (-1 is 1), bit 1
  // anti-aliases. reuseHandle, when it names a font, is replaced and returned.
  int CreateFont(const std::string& faceCp932, int size, int thickness, int fontType,
                 int outlineSize, int italic, int reuseHandle);

  // Code page 932 text with its top-left corner at (x, y), in color 0xRRGGBB.
  void Draw(int x, int y, unsigned color, int font, const std::string& cp932,
            const BlendState& blend);
  // The width Draw covers with the same text, outline included; 0 for an invalid font.
  int Measure(int font, const std::string& cp932);

  // For tests and benchmarks.
  struct Stats {
    long rasterised = 0;  // texts turned into bitmaps so far
    size_t entries = 0;   // texts held now
    size_t bytes = 0;     // their texture memory
  };
  Stats stats() const;
  const FontFace* face(int font) const;

 private:
  struct SharedFace;
  struct Font;

  Font* FindFont(int font);
  // The face of that file, for glyphs or for outlines, opened once for every handle; null when
  // it cannot be opened.
  SharedFace* OpenFace(const FontFace& face, bool outline, int size);
  // FindFontFace, asked once for each face name, weight and slant.
  const FontFace& FindFace(const std::string& faceUtf8, bool bold, bool italic, bool& found);
  // The cached rendering of the text, made now if it is not held.
  const TextCache::Entry& Lookup(int font, const std::string& cp932);
  TextBitmap Rasterise(const Font& font, const std::string& cp932);

  bool ttfStarted_ = false;
  std::map<std::tuple<std::string, int, bool>, std::unique_ptr<SharedFace>> faces_;
  std::map<std::tuple<std::string, bool, bool>, std::pair<bool, FontFace>> faceLookups_;
  std::vector<std::unique_ptr<Font>> fonts_;
  long rasterised_ = 0;
  TextCache cache_;  // the rendered texts, in textures of Render2D
};
