// text.cpp -- fonts opened with SDL_ttf and texts rendered with them; each text is rendered
// once and drawn from the cache while it stays in use.
#include "platform/text/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "kit/sjis.h"

namespace {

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

}  // namespace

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
    : cache_(render2d, cacheEntries, cacheBytes) {
  ttfStarted_ = TTF_Init() == 0;
}

TextRenderer::~TextRenderer() {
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
    cache_.DropFont(reuseHandle);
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
  cache_.Draw(Lookup(font, cp932), x, y, color, blend);
}

int TextRenderer::Measure(int font, const std::string& cp932) {
  if (FindFont(font) == nullptr) return 0;
  // Measuring renders the text too: the width is the drawn bitmap's own, and the draw that
  // usually follows finds it ready.
  return Lookup(font, cp932).width;
}

TextRenderer::Stats TextRenderer::stats() const {
  Stats s;
  s.rasterised = rasterised_;
  s.entries = cache_.entries();
  s.bytes = cache_.bytes();
  return s;
}

const TextCache::Entry& TextRenderer::Lookup(int font, const std::string& cp932) {
  if (const TextCache::Entry* held = cache_.Find(font, cp932)) return *held;
  return cache_.Add(font, cp932, Rasterise(*FindFont(font), cp932));
}

TextBitmap TextRenderer::Rasterise(const Font& font, const std::string& cp932) {
  ++rasterised_;
  TextBitmap bitmap;
  const std::string utf8 = Cp932ToUtf8(cp932);
  if (utf8.empty()) return bitmap;
  const SDL_Color white{255, 255, 255, 255};
  if (!font.glyphs->Set(font.size, font.style, font.hinting, 0)) return bitmap;
  SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font.glyphs->font, utf8.c_str(), white);
  if (glyphs == nullptr) return bitmap;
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
  bitmap.width = width;
  bitmap.height = height;
  bitmap.coverage = std::move(coverage);
  return bitmap;
}
