// text_cache.h -- rendered texts kept as coverage textures while they stay in use (the title
// redraws some sixty lines a frame), most of them side by side in one atlas so that a frame's
// lines go to GL in few draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/blend.h"

class Render2D;

// A text as rendered: two coverage channels per pixel (the glyphs, their outline), rows top
// first. Empty where nothing could be rendered.
struct TextBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
};

class TextCache {
 public:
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

  // maxEntries and maxBytes bound the texts held.
  TextCache(Render2D& render2d, size_t maxEntries, size_t maxBytes);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The text held for the font, now the most recently used; null when it is not held.
  const Entry* Find(int font, const std::string& cp932);
  // Holds a new rendering of the text, then forgets the least recently used texts beyond the
  // bounds (never the new one: it is about to be drawn).
  const Entry& Add(int font, const std::string& cp932, const TextBitmap& bitmap);
  // The held text with its top-left at (x, y), in color 0xRRGGBB.
  void Draw(const Entry& entry, int x, int y, unsigned color, const BlendState& blend);
  // Forgets every text of the font.
  void DropFont(int font);

  size_t entries() const { return lru_.size(); }
  size_t bytes() const { return bytes_; }

 private:
  // One texture that holds many texts side by side in shelves of one height each. Space is
  // only handed out, never given back: when it is full, new texts get textures of their own
  // until the atlas is free of the frame's drawing, then every text in it is dropped and it
  // starts empty.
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

  // Puts the rendered text into the atlas if there is room and no drawing of this frame is
  // in the way; false leaves it for a texture of its own.
  bool PlaceInAtlas(const TextBitmap& bitmap, Entry& entry);
  void EmptyAtlasWhenFull();
  static std::vector<Ink> FindInk(const TextBitmap& bitmap);
  void EvictBeyondLimits();

  Render2D& render2d_;
  size_t maxEntries_;
  size_t maxBytes_;
  size_t bytes_ = 0;
  Atlas atlas_;
  Lru lru_;
  std::unordered_map<std::pair<int, std::string>, Lru::iterator, KeyHash> index_;
};
