// font_lookup.h -- the font file for a face name, through fontconfig, with stand-ins for the
// game's faces where they are not installed.
#pragma once

#include <string>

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
