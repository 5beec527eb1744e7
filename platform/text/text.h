// text.h -- fonts found through fontconfig, texts rendered with SDL_ttf and cached as textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/blend.h"

class Render2D;

// The font file that stands for a face name.
struct FontFace {
  std::string file;
  int index = 0;        // face inside a collection (.ttc)
  std::string family;   // the family found, which may be a stand-in for the one asked for
  bool bold = false;    // the file itself is bold
  bool italic = false;  // the file itself is italic or oblique
};

// Looks the face up through fontconfig. A face that is installed is used as it is; otherwise
// "Meiryo UI" falls back to Noto Sans CJK JP, "Consolas" to DejaVu Sans Mono, "Century Gothic"
// to URW Gothic, then each to any sans (or monospace) face; other names to a Japanese-capable
// sans. Only TrueType and OpenType files are taken. Where fontconfig finds nothing at all, the
// files of InstalledFontFile under fileRoot; false, with one line on stderr the first time,
// when there is none.
bool FindFontFace(const std::string& faceUtf8, bool bold, bool italic, FontFace& face,
                  const std::string& fileRoot = "");

// The stand-ins that the game's set-up installs, looked up by their paths under root ("" for
// the system's own): the face's own stand-in first, then the others; the regular file where
// the bold one is missing.
bool InstalledFontFile(const std::string& faceUtf8, bool bold, const std::string& root,
                       FontFace& face);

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
  // A part of a rendered text with ink in it, in the text's own pixels.
  struct Ink {
    int x, y, width, height;
  };
  struct Entry {
    int font = 0;
    std::string text;
    unsigned texture = 0;  // its own texture, or 0 when it lies in the atlas
    int atlasX = -1, atlasY = -1;
    int width = 0;
    int height = 0;
    size_t bytes = 0;
    std::vector<Ink> ink;  // only these parts are drawn
  };
  // One texture that holds many texts side by side in shelves of one height each, so that a
  // frame's lines are drawn together. Space is only handed out, never given back: when it is
  // full, new texts get textures of their own until the atlas is free of the frame's drawing,
  // then every text in it is dropped and it starts empty.
  struct Atlas {
    struct Shelf {
      int y, height, used;
    };
    unsigned texture = 0;
    std::vector<Shelf> shelves;
    int top = 0;  // where the next shelf begins
    bool full = false;
  };
  struct KeyHash {
    size_t operator()(const std::pair<int, std::string>& key) const;
  };
  using Lru = std::list<Entry>;

  Font* FindFont(int font);
  // The face of that file, for glyphs or for outlines, opened once for every handle; null when
  // it cannot be opened.
  SharedFace* OpenFace(const FontFace& face, bool outline, int size);
  // FindFontFace, asked once for each face name, weight and slant.
  const FontFace& FindFace(const std::string& faceUtf8, bool bold, bool italic, bool& found);
  // The cached rendering of the text, made now if it is not held; most recently used first.
  const Entry& Lookup(int font, const std::string& cp932);
  void Rasterise(const Font& font, const std::string& cp932, Entry& entry);
  // Puts the rendered text into the atlas if there is room and no drawing of this frame is
  // in the way; false leaves it for a texture of its own.
  bool PlaceInAtlas(int width, int height, const std::vector<uint8_t>& coverage, Entry& entry);
  void EmptyAtlasWhenFull();
  static std::vector<Ink> FindInk(const std::vector<uint8_t>& coverage, int width, int height);
  void EvictBeyondLimits();
  void DropFont(int font);

  Render2D& render2d_;
  size_t cacheEntries_;
  size_t cacheBytes_;
  bool ttfStarted_ = false;
  std::map<std::tuple<std::string, int, bool>, std::unique_ptr<SharedFace>> faces_;
  std::map<std::tuple<std::string, bool, bool>, std::pair<bool, FontFace>> faceLookups_;
  std::vector<std::unique_ptr<Font>> fonts_;
  Atlas atlas_;
  Lru lru_;
  std::unordered_map<std::pair<int, std::string>, Lru::iterator, KeyHash> index_;
  Stats stats_;
};
