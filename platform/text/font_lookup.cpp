// font_lookup.cpp -- faces found through fontconfig, or the stand-ins' files where it finds none.
#include "platform/text/font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "files/files.h"

namespace {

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
