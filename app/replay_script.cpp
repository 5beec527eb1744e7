// replay_script.cpp -- the replay harness's command line, key script and frame report.
#include "app/replay_script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "game/game_context.h"
#include "platform/window/key_table.h"

namespace {

// The key names a key file takes, for its error message: "Escape Backspace ...".
std::string KeyNames() {
  std::string names;
  for (const KeyRow& row : kKeyTable) names += (names.empty() ? "" : " ") + std::string(row.name);
  return names;
}

// The whole text has to be a decimal number. strtol stops at the first character it cannot use, so
// "12x" leaves end on the x and is refused, and errno is cleared first because strtol sets it on
// overflow but never resets it. An empty text would pass the end test, so it is turned away
// beforehand. A sign is accepted, which is why the callers check the range themselves.
bool ParseLong(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

}  // namespace

// Reading ends at the first bad line, and the changes of the lines before it stay in changes_, not
// yet sorted. Each call adds to what is already there.
bool KeyScript::Parse(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string frameText, keyText, stateText, extra;
    if (!(words >> frameText)) continue;  // blank
    long frame = 0;
    // The fourth read has to fail: "12 Enter down" is complete, while "12 Enter" and "12 Enter
    // down now" are not.
    const bool complete = static_cast<bool>(words >> keyText >> stateText) && !(words >> extra);
    if (!complete || !ParseLong(frameText, frame) || frame < 1) {
      error = "line " + std::to_string(number) + ": expected FRAME KEY down|up, FRAME from 1";
      return false;
    }
    const KeyRow* key = KeyRowNamed(keyText.c_str());
    if (key == nullptr) {
      error = "line " + std::to_string(number) + ": unknown key \"" + keyText + "\" (" +
              KeyNames() + ")";
      return false;
    }
    if (stateText != "down" && stateText != "up") {
      error = "line " + std::to_string(number) + ": the state is down or up";
      return false;
    }
    changes_.push_back(Change{frame, key->code, stateText == "down"});
  }
  // Sorted by frame; for one frame the later line wins.
  std::stable_sort(changes_.begin(), changes_.end(),
                   [](const Change& a, const Change& b) { return a.frame < b.frame; });
  return true;
}

// Replays the changes from the start, so the early break relies on the sort at the end of Parse.
// With "10 Enter down" and "20 Enter up", Enter is held in frames 10 to 19 and released from 20
// on. A key is up until its first change.
bool KeyScript::IsDown(int keyCode, long frame) const {
  bool down = false;
  for (const Change& c : changes_) {
    if (c.frame > frame) break;
    if (c.keyCode == keyCode) down = c.down;
  }
  return down;
}

// The key names here are written out by hand, while Parse builds its error message from kKeyTable,
// so a key added to the table has to be added here too.
const char kReplayUsage[] =
    "usage: tesvari-replay [--seed N] [--frames N] [--keys FILE] [--shot F:PATH]... "
    "[--shots-only]\n"
    "                      [--pace] [--report] [--null] [--help]\n"
    "Runs the game in the current folder with the keyboard replaced by a script of lines\n"
    "\"FRAME KEY down|up\" (keys Escape Backspace Enter LShift B Left Right Up R F1, frames\n"
    "from 1).\n"
    "  --seed N        the random numbers' seed\n"
    "  --frames N      stop after N frames (default: until the game ends)\n"
    "  --keys FILE     the key script\n"
    "  --shot F:PATH   save frame F as a PNG picture (may be given again)\n"
    "  --shots-only    draw only the frames that are saved\n"
    "  --pace          hold 60 frames a second, as the game does\n"
    "  --report        print frame times per screen, start-up time and peak memory\n"
    "  --null          run only the loop head (needs --frames)\n"
    "  --help          print this and exit\n";

// Options are stored as they are read, so after an error some fields are already set. A repeated
// --seed, --frames or --keys replaces the earlier value. --help returns at once, so arguments
// after it are not looked at, but a bad one before it still fails.
bool ParseReplayOptions(int argc, const char* const* argv, ReplayOptions& options,
                        std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument whatever it looks like and moves i past it: "--keys --pace" names a
    // key file "--pace" and does not turn pacing on.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    long n = 0;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return true;
    } else if (arg == "--pace") {
      options.pace = true;
    } else if (arg == "--report") {
      options.report = true;
    } else if (arg == "--shots-only") {
      options.shotsOnly = true;
    } else if (arg == "--null") {
      options.null = true;
    } else if (arg == "--seed") {
      if (!value(v)) return false;
      // The upper bound keeps the cast below from dropping bits: with a 32-bit unsigned,
      // 4294967296 would turn into seed 0.
      if (!ParseLong(v, n) || n < 0 || n > 0xFFFFFFFFL) {
        error = "--seed takes a number from 0 to 4294967295";
        return false;
      }
      options.hasSeed = true;
      options.seed = static_cast<unsigned>(n);
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      // Zero is a valid count; negative numbers are refused because -1 means no limit.
      if (!ParseLong(v, n) || n < 0) {
        error = "--frames takes a count";
        return false;
      }
      options.frames = n;
    } else if (arg == "--keys") {
      if (!value(options.keysFile)) return false;
    } else if (arg == "--shot") {
      if (!value(v)) return false;
      // Splits at the first colon, so the path may hold others: "30:a:b.png" saves frame 30 to
      // "a:b.png". An empty path is refused.
      const size_t colon = v.find(':');
      if (colon == std::string::npos || !ParseLong(v.substr(0, colon), n) || n < 1 ||
          colon + 1 == v.size()) {
        error = "--shot takes FRAME:PATH";
        return false;
      }
      options.shots[n].push_back(v.substr(colon + 1));
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // Tested after the loop so that the two options may come in either order. With frames still at
  // -1, the bare loop would not run a single frame.
  if (options.null && options.frames < 0) {
    error = "--null needs --frames";
    return false;
  }
  return true;
}

// These names are the keys under which frame times are collected, so they must match kOrder in
// FrameReport; a name missing there drops out of the report.
const char* ScreenName(int screenState) {
  switch (screenState) {
    case kTitle: return "title";
    case kCodeGate: return "codegate";
    case kRaceSetup: return "racesetup";
    case kRace: return "race";
    case kCodeSelect: return "codeselect";
    case kTimeSelect: return "timeselect";
    default: return "null";
  }
}

std::string FrameReport(const std::map<std::string, std::vector<double>>& msByScreen) {
  static const char* kOrder[] = {"null", "title", "codegate", "codeselect", "timeselect",
                                 "racesetup", "race"};
  std::string out;
  for (const char* name : kOrder) {
    auto it = msByScreen.find(name);
    // Passing over an empty list also protects the indexing below, which needs at least one time.
    if (it == msByScreen.end() || it->second.empty()) continue;
    // A sorted copy serves all four figures: median and percentile by position, the longest frame
    // at the back, and the slow ones as the tail after the last time not above kSlowFrameMs.
    std::vector<double> ms = it->second;
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    // With 5 times the median is ms[2]; with 4 it is the mean of ms[1] and ms[2].
    const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2.0;
    // Nearest-rank 99th percentile.
    const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
    // The rank counts from 1, hence the step down to an index: 250 times give rank 248 and
    // ms[247], while 10 times give rank 10, the longest frame itself.
    const double p99 = ms[std::max<size_t>(rank, 1) - 1];
    // What players feel: a few long frames that the percentile passes over.
    const size_t slow = static_cast<size_t>(
        ms.end() - std::upper_bound(ms.begin(), ms.end(), kSlowFrameMs));
    char line[200];
    std::snprintf(line, sizeof line,
                  "screen=%s frames=%zu median_ms=%.3f p99_ms=%.3f max_ms=%.3f slow=%zu\n", name,
                  n, median, p99, ms.back(), slow);
    out += line;
  }
  return out;
}
