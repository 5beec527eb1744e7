// text.cpp -- fonts through fontconfig and SDL_ttf; each text becomes a texture once and is
// drawn from the cache while it stays in use (the title redraws some sixty lines a frame).
#include "platform/text/text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/files/files.h"
#include "platform/render/render2d.h"
#include "platform/text/sjis.h"

namespace {

// The atlas of rendered texts: enough for the title's sixty lines many times over; a text
// taller than a quarter of it gets a texture of its own.
constexpr int kAtlasWidth = 1024;
constexpr int kAtlasHeight = 1024;

// Where a face is not installed, its stand-in, then a generic name that takes whatever
// fontconfig offers for it. Where fontconfig finds nothing at all (no configuration, no cache),
// the stand-ins' files where Debian puts them, as the game's set-up installs them.
struct Fallback {
  const char* face;
  const char* standIn;
  const char* generic;
  const char* lang;
  const char* regularFile;
  const char* boldFile;
};
constexpr Fallback kFallbacks[] = {
    {"Meiryo UI", "Noto Sans CJK JP", "sans-serif", "ja",
     "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
     "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"},
    {"Consolas", "DejaVu Sans Mono", "monospace", nullptr,
     "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"},
    {"Century Gothic", "URW Gothic", "sans-serif", nullptr,
     "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf",
     "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf"},
};

// The best installed TrueType or OpenType face for the family; with exact, only a face of
// that very family counts.
bool SortedFace(const std::string& family, bool exact, const char* lang, bool bold, bool italic,
                FontFace& out) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  const auto* familyText = reinterpret_cast<const FcChar8*>(family.c_str());
  FcPatternAddString(pattern, FC_FAMILY, familyText);
  if (lang != nullptr) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  bool found = false;
  for (int i = 0; set != nullptr && i < set->nfont && !found; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* format = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        (std::strcmp(reinterpret_cast<char*>(format), "TrueType") != 0 &&
         std::strcmp(reinterpret_cast<char*>(format), "CFF") != 0) ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    FcChar8* name = nullptr;
    std::string foundFamily;
    for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &name) == FcResultMatch; ++k) {
      if (k == 0) foundFamily = reinterpret_cast<char*>(name);
      if (exact && FcStrCmpIgnoreCase(name, familyText) == 0) {
        foundFamily = reinterpret_cast<char*>(name);
        found = true;
        break;
      }
    }
    if (!exact) found = !foundFamily.empty();
    if (!found) continue;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    out.file = reinterpret_cast<char*>(file);
    out.index = index;
    out.family = foundFamily;
    out.bold = weight >= FC_WEIGHT_DEMIBOLD;
    out.italic = slant != FC_SLANT_ROMAN;
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcPatternDestroy(pattern);
  return found;
}

// Copies the alpha of an SDL_ttf surface into one channel of the two-channel bitmap.
void CopyCoverage(SDL_Surface* surface, std::vector<uint8_t>& coverage, int width, int height,
                  int left, int top, int channel) {
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (argb == nullptr) return;
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h && top + y < height; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(argb->pixels) +
                                                      static_cast<size_t>(y) * argb->pitch);
    for (int x = 0; x < argb->w && left + x < width; ++x) {
      coverage[(static_cast<size_t>(top + y) * width + left + x) * 2 + channel] =
          static_cast<uint8_t>(row[x] >> 24);
    }
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
}

// Empty columns that split a text into parts drawn apart: fewer would make more draws than
// they save.
constexpr int kSplittingGap = 4;

// Says once a run that the game's texts cannot be shown.
bool NoFontFound() {
  static bool said = false;
  if (!said) {
    std::fprintf(stderr, "tesvari: no font found: texts are not shown (install fonts-noto-cjk)\n");
    said = true;
  }
  return false;
}

}  // namespace

// What fontconfig offers: the face itself, its stand-in, then a generic face.
static bool ConfiguredFontFace(const std::string& faceUtf8, bool bold, bool italic,
                               FontFace& face) {
  if (!faceUtf8.empty() && SortedFace(faceUtf8, true, nullptr, bold, italic, face)) return true;
  for (const Fallback& f : kFallbacks) {
    if (strcasecmp(f.face, faceUtf8.c_str()) != 0) continue;
    return SortedFace(f.standIn, true, nullptr, bold, italic, face) ||
           SortedFace(f.generic, false, f.lang, bold, italic, face);
  }
  // An unknown face: the game's texts are Japanese, so a sans that can show them.
  return SortedFace("sans-serif", false, "ja", bold, italic, face);
}

bool InstalledFontFile(const std::string& faceUtf8, bool bold, const std::string& root,
                       FontFace& face) {
  // The face's own stand-in first; an unknown face is Japanese text, as with fontconfig.
  std::vector<const Fallback*> order;
  for (const Fallback& f : kFallbacks) {
    if (strcasecmp(f.face, faceUtf8.c_str()) == 0) order.push_back(&f);
  }
  if (order.empty()) order.push_back(&kFallbacks[0]);
  for (const Fallback& f : kFallbacks) {
    if (&f != order.front()) order.push_back(&f);
  }
  for (const Fallback* f : order) {
    for (bool boldFile : {bold, false}) {
      const std::string path = root + (boldFile ? f->boldFile : f->regularFile);
      if (!files::IsRegularFile(path)) continue;
      face = FontFace{path, 0, f->standIn, boldFile, false};
      return true;
    }
  }
  return false;
}

bool FindFontFace(const std::string& faceUtf8, bool bold, bool italic, FontFace& face,
                  const std::string& fileRoot) {
  return ConfiguredFontFace(faceUtf8, bold, italic, face) ||
         InstalledFontFile(faceUtf8, bold, fileRoot, face) || NoFontFound();
}

// ---- Fonts ----

// A font file (or face of a collection) is opened once for the glyphs and once for outlines,
// each shared by every handle and size: opening the Japanese collection costs tens of
// milliseconds and megabytes each time. Glyphs and outlines apart keep SDL_ttf's glyph cache
// through the lines a frame renders (the race's clock and speed) instead of flushing it twice
// a line.
struct TextRenderer::SharedFace {
  TTF_Font* font = nullptr;
  // What the face is set to now: SDL_ttf drops its glyph cache at every change, so each
  // setting is only changed when a handle needs it otherwise.
  int size = -1, style = -1, hinting = -1, outline = -1;

  ~SharedFace() {
    if (font != nullptr) TTF_CloseFont(font);
  }
  bool Set(int newSize, int newStyle, int newHinting, int newOutline) {
    if (size != newSize) {
      if (TTF_SetFontSize(font, newSize) != 0) return false;
      size = newSize;
    }
    if (style != newStyle) TTF_SetFontStyle(font, style = newStyle);
    if (hinting != newHinting) TTF_SetFontHinting(font, hinting = newHinting);
    if (outline != newOutline) TTF_SetFontOutline(font, outline = newOutline);
    return true;
  }
};

struct TextRenderer::Font {
  FontFace face;
  SharedFace* glyphs = nullptr;
  SharedFace* outline = nullptr;  // null without an outline
  int size = 16;
  int style = TTF_STYLE_NORMAL;
  int hinting = TTF_HINTING_LIGHT;
  int outlinePixels = 0;  // 0: no outline
  bool antiAliased = true;
};

TextRenderer::TextRenderer(Render2D& render2d, size_t cacheEntries, size_t cacheBytes)
    : render2d_(render2d),
      cacheEntries_(std::max<size_t>(cacheEntries, 1)),
      cacheBytes_(cacheBytes) {
  ttfStarted_ = TTF_Init() == 0;
}

TextRenderer::~TextRenderer() {
  for (Entry& entry : lru_) render2d_.DeleteTexture(entry.texture);
  render2d_.DeleteTexture(atlas_.texture);
  lru_.clear();
  index_.clear();
  fonts_.clear();
  faces_.clear();  // before TTF_Quit
  if (ttfStarted_) TTF_Quit();
}

TextRenderer::SharedFace* TextRenderer::OpenFace(const FontFace& face, bool outline, int size) {
  const auto key = std::make_tuple(face.file, face.index, outline);
  std::unique_ptr<SharedFace>& shared = faces_[key];
  if (shared == nullptr) {
    TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), size, face.index);
    if (font == nullptr) {
      faces_.erase(key);
      return nullptr;
    }
    shared = std::make_unique<SharedFace>();
    shared->font = font;
    shared->size = size;
    shared->style = TTF_GetFontStyle(font);
    shared->hinting = TTF_GetFontHinting(font);
    shared->outline = TTF_GetFontOutline(font);
  }
  return shared.get();
}

const FontFace& TextRenderer::FindFace(const std::string& faceUtf8, bool bold, bool italic,
                                       bool& found) {
  // Fontconfig sorts every installed font for each question; the game asks few, often.
  auto key = std::make_tuple(faceUtf8, bold, italic);
  auto known = faceLookups_.find(key);
  if (known == faceLookups_.end()) {
    FontFace face;
    const bool ok = FindFontFace(faceUtf8, bold, italic, face);
    known = faceLookups_.emplace(key, std::make_pair(ok, face)).first;
  }
  found = known->second.first;
  return known->second.second;
}

int TextRenderer::CreateFont(const std::string& faceCp932, int size, int thickness, int fontType,
                             int outlineSize, int italic, int reuseHandle) {
  if (!ttfStarted_) return -1;
  if (size <= 0) size = 16;  // the kit's usual size when none is given
  size = std::min(size, 512);
  auto font = std::make_unique<Font>();
  const bool bold = thickness > 6;
  bool found = false;
  font->face = FindFace(Cp932ToUtf8(faceCp932), bold, italic != 0, found);
  if (!found) return -1;
  font->size = size;
  font->antiAliased = (fontType & 2) != 0;
  font->style = TTF_STYLE_NORMAL;
  if (bold && !font->face.bold) font->style |= TTF_STYLE_BOLD;
  if (italic != 0 && !font->face.italic) font->style |= TTF_STYLE_ITALIC;  // slanted by SDL_ttf
  font->hinting = font->antiAliased ? TTF_HINTING_LIGHT : TTF_HINTING_MONO;
  if ((fontType & 1) != 0) {
    font->outlinePixels = std::clamp(outlineSize == -1 ? 1 : outlineSize, 0, 32);
  }
  // A size the face cannot take is refused now, as opening the face at that size would be.
  font->glyphs = OpenFace(font->face, false, size);
  if (font->glyphs == nullptr || !font->glyphs->Set(size, font->style, font->hinting, 0)) {
    return -1;
  }
  if (font->outlinePixels > 0) {
    font->outline = OpenFace(font->face, true, size);
    if (font->outline == nullptr ||
        !font->outline->Set(size, font->style, font->hinting, font->outlinePixels)) {
      return -1;
    }
  }

  if (reuseHandle >= 1 && reuseHandle <= static_cast<int>(fonts_.size()) &&
      fonts_[reuseHandle - 1] != nullptr) {
    DropFont(reuseHandle);
    fonts_[reuseHandle - 1] = std::move(font);
    return reuseHandle;
  }
  fonts_.push_back(std::move(font));
  return static_cast<int>(fonts_.size());  // handles start at 1
}

TextRenderer::Font* TextRenderer::FindFont(int font) {
  if (font < 1 || font > static_cast<int>(fonts_.size())) return nullptr;
  return fonts_[font - 1].get();
}

const FontFace* TextRenderer::face(int font) const {
  if (font < 1 || font > static_cast<int>(fonts_.size()) || fonts_[font - 1] == nullptr) {
    return nullptr;
  }
  return &fonts_[font - 1]->face;
}

// ---- Drawing and measuring ----

void TextRenderer::Draw(int x, int y, unsigned color, int font, const std::string& cp932,
                        const BlendState& blend) {
  if (FindFont(font) == nullptr) return;
  const Entry& entry = Lookup(font, cp932);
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

std::vector<TextRenderer::Ink> TextRenderer::FindInk(const std::vector<uint8_t>& coverage,
                                                     int width, int height) {
  // Runs of columns with ink, apart where at least kSplittingGap columns have none; each run
  // cut to the rows its ink spans.
  std::vector<Ink> parts;
  auto inked = [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * width + x) * 2;
    return coverage[at] != 0 || coverage[at + 1] != 0;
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

int TextRenderer::Measure(int font, const std::string& cp932) {
  if (FindFont(font) == nullptr) return 0;
  // Measuring renders the text too: the width is the drawn bitmap's own, and the draw that
  // usually follows finds it ready.
  return Lookup(font, cp932).width;
}

TextRenderer::Stats TextRenderer::stats() const {
  Stats s = stats_;
  s.entries = lru_.size();
  return s;
}

// ---- The cache ----

size_t TextRenderer::KeyHash::operator()(const std::pair<int, std::string>& key) const {
  return std::hash<std::string>()(key.second) * 31u + static_cast<size_t>(key.first);
}

const TextRenderer::Entry& TextRenderer::Lookup(int font, const std::string& cp932) {
  EmptyAtlasWhenFull();
  std::pair<int, std::string> key(font, cp932);
  auto found = index_.find(key);
  if (found != index_.end()) {
    lru_.splice(lru_.begin(), lru_, found->second);
    return lru_.front();
  }
  Entry entry;
  entry.font = font;
  entry.text = cp932;
  Rasterise(*FindFont(font), cp932, entry);
  lru_.push_front(std::move(entry));
  index_.emplace(std::move(key), lru_.begin());
  stats_.bytes += lru_.front().bytes;
  EvictBeyondLimits();
  return lru_.front();
}

void TextRenderer::Rasterise(const Font& font, const std::string& cp932, Entry& entry) {
  ++stats_.rasterised;
  const std::string utf8 = Cp932ToUtf8(cp932);
  if (utf8.empty()) return;
  const SDL_Color white{255, 255, 255, 255};
  if (!font.glyphs->Set(font.size, font.style, font.hinting, 0)) return;
  SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font.glyphs->font, utf8.c_str(), white);
  if (glyphs == nullptr) return;
  SDL_Surface* outline = nullptr;
  if (font.outline != nullptr &&
      font.outline->Set(font.size, font.style, font.hinting, font.outlinePixels)) {
    outline = TTF_RenderUTF8_Blended(font.outline->font, utf8.c_str(), white);
  }
  // The stroked rendering is larger by the outline on every side; the glyphs sit inside it.
  const int o = outline != nullptr ? font.outlinePixels : 0;
  const int width = std::max(glyphs->w + 2 * o, outline != nullptr ? outline->w : 0);
  const int height = std::max(glyphs->h + 2 * o, outline != nullptr ? outline->h : 0);
  std::vector<uint8_t> coverage(static_cast<size_t>(width) * height * 2, 0);
  CopyCoverage(glyphs, coverage, width, height, o, o, 0);
  if (outline != nullptr) CopyCoverage(outline, coverage, width, height, 0, 0, 1);
  SDL_FreeSurface(glyphs);
  if (outline != nullptr) SDL_FreeSurface(outline);
  if (!font.antiAliased) {
    for (uint8_t& c : coverage) c = c >= 128 ? 255 : 0;
  }
  entry.width = width;
  entry.height = height;
  entry.ink = FindInk(coverage, width, height);
  if (PlaceInAtlas(width, height, coverage, entry)) {
    entry.bytes = coverage.size();
    return;
  }
  entry.texture = render2d_.CreateCoverageTexture(width, height, coverage);
  entry.bytes = entry.texture != 0 ? coverage.size() : 0;
}

bool TextRenderer::PlaceInAtlas(int width, int height, const std::vector<uint8_t>& coverage,
                                Entry& entry) {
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
  if (!render2d_.WriteCoverage(atlas_.texture, shelf->used, shelf->y, width, height, coverage)) {
    return false;
  }
  entry.atlasX = shelf->used;
  entry.atlasY = shelf->y;
  shelf->used += width;
  return true;
}

void TextRenderer::EmptyAtlasWhenFull() {
  if (!atlas_.full || atlas_.texture == 0 || render2d_.CoverageInUse(atlas_.texture)) return;
  for (auto it = lru_.begin(); it != lru_.end();) {
    if (it->texture != 0 || it->atlasX < 0) {
      ++it;
      continue;
    }
    stats_.bytes -= it->bytes;
    index_.erase(std::make_pair(it->font, it->text));
    it = lru_.erase(it);
  }
  atlas_.shelves.clear();
  atlas_.top = 0;
  atlas_.full = false;
}

void TextRenderer::EvictBeyondLimits() {
  // The newest entry always stays: it is the one being drawn.
  while (lru_.size() > 1 && (lru_.size() > cacheEntries_ || stats_.bytes > cacheBytes_)) {
    Entry& old = lru_.back();
    render2d_.DeleteTexture(old.texture);
    stats_.bytes -= old.bytes;
    index_.erase(std::make_pair(old.font, old.text));
    lru_.pop_back();
  }
}

void TextRenderer::DropFont(int font) {
  for (auto it = lru_.begin(); it != lru_.end();) {
    if (it->font != font) {
      ++it;
      continue;
    }
    render2d_.DeleteTexture(it->texture);
    stats_.bytes -= it->bytes;
    index_.erase(std::make_pair(it->font, it->text));
    it = lru_.erase(it);
  }
}
