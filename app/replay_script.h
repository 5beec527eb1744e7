// replay_script.h -- the replay harness's command line and key script, read without the kit.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ReplayOptions {
  bool hasSeed = false;
  unsigned seed = 0;
  long frames = -1;  // -1: until the game ends
  std::string keysFile;
  std::map<long, std::vector<std::string>> shots;  // frame -> PNG paths
  bool pace = false;
  bool report = false;
  bool null = false;
  bool shotsOnly = false;  // frames with no shot are not rasterized
  bool help = false;       // --help: print the usage and run nothing
};

// Key states by frame: a key keeps the state it was last given.
class KeyScript {
 public:
  // Reads lines "FRAME KEY down|up" (KEY a name of the key table, platform/window/key_table.h:
  // Escape Backspace Enter LShift B Left Right Up R F1; FRAME from 1), blank lines and #
  // comments. False with "line N: why" in error.
  bool Parse(const std::string& text, std::string& error);
  // Whether the key (a PC scan code) is held in the frame.
  bool IsDown(int keyCode, long frame) const;

 private:
  struct Change {
    long frame;
    int keyCode;
    bool down;
  };
  std::vector<Change> changes_;  // in file order; the last change at or before a frame wins
};

// False with a message in error for an unknown option or a bad value. --help stops the reading
// with help set.
bool ParseReplayOptions(int argc, const char* const* argv, ReplayOptions& options,
                        std::string& error);

// The command line, for --help and after an error.
extern const char kReplayUsage[];

// A frame longer than this is one a player notices (three frames' time at 60 a second).
constexpr double kSlowFrameMs = 50.0;

// "screen=title frames=N median_ms=X p99_ms=Y max_ms=Z slow=S" for each screen seen, in a fixed
// order: the median, the nearest-rank 99th percentile, the longest frame and how many frames took
// longer than kSlowFrameMs.
std::string FrameReport(const std::map<std::string, std::vector<double>>& msByScreen);

// The report name of a screen state: title, codegate, racesetup, race, codeselect, timeselect.
const char* ScreenName(int screenState);
