// text_cache.cpp -- the rendered texts, their atlas and what each one draws.
#include "platform/text/text_cache.h"

#include <algorithm>

#include "platform/render/render2d.h"

namespace {

// The atlas of rendered texts: enough for the title's sixty lines many times over; a text
// taller than a quarter of it gets a texture of its own.
constexpr int kAtlasWidth = 1024;
constexpr int kAtlasHeight = 1024;

// Empty columns that split a text into parts drawn apart: fewer would make more draws than
// they save.
constexpr int kSplittingGap = 4;

}  // namespace

TextCache::TextCache(Render2D& render2d, size_t maxEntries, size_t maxBytes)
    : render2d_(render2d), maxEntries_(std::max<size_t>(maxEntries, 1)), maxBytes_(maxBytes) {}

TextCache::~TextCache() {
  for (Entry& entry : lru_) render2d_.DeleteTexture(entry.texture);
  render2d_.DeleteTexture(atlas_.texture);
}

size_t TextCache::KeyHash::operator()(const std::pair<int, std::string>& key) const {
  return std::hash<std::string>()(key.second) * 31u + static_cast<size_t>(key.first);
}

const TextCache::Entry* TextCache::Find(int font, const std::string& cp932) {
  EmptyAtlasWhenFull();
  auto found = index_.find(std::make_pair(font, cp932));
  if (found == index_.end()) return nullptr;
  lru_.splice(lru_.begin(), lru_, found->second);
  return &lru_.front();
}

const TextCache::Entry& TextCache::Add(int font, const std::string& cp932,
                                       const TextBitmap& bitmap) {
  Entry entry;
  entry.font = font;
  entry.text = cp932;
  if (!bitmap.coverage.empty()) {
    entry.width = bitmap.width;
    entry.height = bitmap.height;
    entry.ink = FindInk(bitmap);
    if (PlaceInAtlas(bitmap, entry)) {
      entry.bytes = bitmap.coverage.size();
    } else {
      entry.texture = render2d_.CreateCoverageTexture(bitmap.width, bitmap.height,
                                                      bitmap.coverage);
      entry.bytes = entry.texture != 0 ? bitmap.coverage.size() : 0;
    }
  }
  lru_.push_front(std::move(entry));
  index_.emplace(std::make_pair(font, cp932), lru_.begin());
  bytes_ += lru_.front().bytes;
  EvictBeyondLimits();
  return lru_.front();
}

void TextCache::Draw(const Entry& entry, int x, int y, unsigned color, const BlendState& blend) {
  // Only the inked parts: the rest of the bitmap is see-through and would leave the picture as
  // it is, though software GL would still shade and blend every pixel of it.
  for (const Ink& ink : entry.ink) {
    if (entry.texture != 0) {
      render2d_.DrawCoveragePart(entry.texture, entry.width, entry.height, ink.x, ink.y,
                                 ink.width, ink.height, x + ink.x, y + ink.y, color, blend);
    } else if (entry.atlasX >= 0) {
      render2d_.DrawCoveragePart(atlas_.texture, kAtlasWidth, kAtlasHeight, entry.atlasX + ink.x,
                                 entry.atlasY + ink.y, ink.width, ink.height, x + ink.x,
                                 y + ink.y, color, blend);
    }
  }
}

std::vector<TextCache::Ink> TextCache::FindInk(const TextBitmap& bitmap) {
  // Runs of columns with ink, apart where at least kSplittingGap columns have none; each run
  // cut to the rows its ink spans.
  const int width = bitmap.width, height = bitmap.height;
  std::vector<Ink> parts;
  auto inked = [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * width + x) * 2;
    return bitmap.coverage[at] != 0 || bitmap.coverage[at + 1] != 0;
  };
  int gap = kSplittingGap;
  for (int x = 0; x < width; ++x) {
    int top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
      if (!inked(x, y)) continue;
      top = std::min(top, y);
      bottom = y;
    }
    if (bottom < 0) {
      ++gap;
      continue;
    }
    if (gap >= kSplittingGap || parts.empty()) {
      parts.push_back(Ink{x, top, 1, bottom - top + 1});
    } else {
      Ink& part = parts.back();
      const int partBottom = std::max(part.y + part.height, bottom + 1);
      part.y = std::min(part.y, top);
      part.height = partBottom - part.y;
      part.width = x + 1 - part.x;
    }
    gap = 0;
  }
  return parts;
}

bool TextCache::PlaceInAtlas(const TextBitmap& bitmap, Entry& entry) {
  const int width = bitmap.width, height = bitmap.height;
  if (width > kAtlasWidth || height > kAtlasHeight / 4 || atlas_.full) return false;
  if (atlas_.texture == 0) {
    atlas_.texture = render2d_.CreateCoverageTexture(kAtlasWidth, kAtlasHeight);
    if (atlas_.texture == 0) {
      atlas_.full = true;  // no atlas: every text has a texture of its own
      return false;
    }
  }
  // Writing into a texture that the frame's drawing already reads would make software GL
  // finish that drawing first.
  if (render2d_.CoverageDrawnThisFrame(atlas_.texture)) return false;
  Atlas::Shelf* shelf = nullptr;
  for (Atlas::Shelf& s : atlas_.shelves) {
    if (s.height >= height && s.height <= height + height / 4 + 1 &&
        s.used + width <= kAtlasWidth) {
      shelf = &s;
      break;
    }
  }
  if (shelf == nullptr) {
    if (atlas_.top + height > kAtlasHeight) {
      atlas_.full = true;
      return false;
    }
    atlas_.shelves.push_back(Atlas::Shelf{atlas_.top, height, 0});
    atlas_.top += height;
    shelf = &atlas_.shelves.back();
  }
  if (!render2d_.WriteCoverage(atlas_.texture, shelf->used, shelf->y, width, height,
                               bitmap.coverage)) {
    return false;
  }
  entry.atlasX = shelf->used;
  entry.atlasY = shelf->y;
  shelf->used += width;
  return true;
}

void TextCache::EmptyAtlasWhenFull() {
  if (!atlas_.full || atlas_.texture == 0 || render2d_.CoverageInUse(atlas_.texture)) return;
  for (auto it = lru_.begin(); it != lru_.end();) {
    if (it->texture != 0 || it->atlasX < 0) {
      ++it;
      continue;
    }
    bytes_ -= it->bytes;
    index_.erase(std::make_pair(it->font, it->text));
    it = lru_.erase(it);
  }
  atlas_.shelves.clear();
  atlas_.top = 0;
  atlas_.full = false;
}

void TextCache::EvictBeyondLimits() {
  // The newest entry always stays: it is the one being drawn.
  while (lru_.size() > 1 && (lru_.size() > maxEntries_ || bytes_ > maxBytes_)) {
    Entry& old = lru_.back();
    render2d_.DeleteTexture(old.texture);
    bytes_ -= old.bytes;
    index_.erase(std::make_pair(old.font, old.text));
    lru_.pop_back();
  }
}

void TextCache::DropFont(int font) {
  for (auto it = lru_.begin(); it != lru_.end();) {
    if (it->font != font) {
      ++it;
      continue;
    }
    render2d_.DeleteTexture(it->texture);
    bytes_ -= it->bytes;
    index_.erase(std::make_pair(it->font, it->text));
    it = lru_.erase(it);
  }
}
