// settings_file.h -- the player's settings kept from one run to the next (music on or off, full
// screen, the window's size) in a small key=value text file of the player's own:
//
//   # Tesvari settings
//   music=off
//   fullscreen=on
//   window=1280x768
//
// Every value is checked as it is read; a file that is damaged in any way counts as none, and
// the game starts from the defaults. The player code is no setting: players share PCs, and each
// picks theirs once a run.
#pragma once

#include <string>

struct KeptSettings {
  bool musicOn = true;
  bool fullScreen = false;
  // The window's size when not full screen; 0 x 0 is the game's own 1000 x 600.
  int windowWidth = 0;
  int windowHeight = 0;

  bool operator==(const KeptSettings& o) const {
    return musicOn == o.musicOn && fullScreen == o.fullScreen && windowWidth == o.windowWidth &&
           windowHeight == o.windowHeight;
  }
  bool operator!=(const KeptSettings& o) const { return !(*this == o); }
};

// Window sizes outside these bounds are no one's window: such a file is damaged.
constexpr int kMinWindowSide = 100;
constexpr int kMaxWindowSide = 16384;
// A settings file is a few lines; anything larger is no settings file.
constexpr size_t kMaxSettingsBytes = 4096;

// $XDG_CONFIG_HOME/tesvari/settings, or ~/.config/tesvari/settings; empty when neither
// variable names an absolute folder.
std::string SettingsPath();

// The file's text for these settings (the defaults' lines included).
std::string FormatSettings(const KeptSettings& settings);

// Reads the text of a settings file: lines "key=value" (music and fullscreen on or off, window
// WIDTHxHEIGHT), blank lines and # comments; spaces around keys and values are allowed, a key
// this game does not know is passed over (a later game's setting). False with "line N: why" in
// why for anything else; settings is then left as it was.
bool ParseSettings(const std::string& text, KeptSettings& settings, std::string& why);

// The settings in the file at path: a missing file (or an empty path) gives the defaults
// quietly; a damaged or unreadable one gives the defaults and one line on stderr.
KeptSettings ReadSettings(const std::string& path);

// Stores the settings as the whole file at path, atomically: a new file beside it (beside the
// file a link there leads to) written, flushed to the disk and renamed over the old one, so that
// a game killed or a machine that loses power leaves the old settings or the new, never half.
// Its folder is made when missing. False with one line on stderr when it cannot be stored.
bool StoreSettings(const std::string& path, const KeptSettings& settings);
