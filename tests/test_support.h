// test_support.h -- what many tests share: the recording kit's log lines, files read and written
// whole, the real game run as a program in a scratch folder of its own, and ranking tables.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ranking/ranking.h"

// ---- The recording kit's log lines --------------------------------------------------------

// A number as the log shows it.
inline std::string I(int v) { return std::to_string(v); }

// The four calls every frame begins with: the loop head, then the blending set back to none.
inline const std::vector<std::string> kLoopHead = {
    "PresentFrame -> 0", "ProcessWindowMessages -> 0", "ClearFrame -> 0", "SetBlendMode 0, 0"};

// A white text drawn at (x, y) in a font, as the log shows it (the text in UTF-8).
inline std::string Text(int x, int y, int font, const std::string& utf8) {
  return "DrawFormattedText " + I(x) + ", " + I(y) + ", 0xffffff, " + I(font) + ", \"" + utf8 +
         "\"";
}

// The lines of a, then those of b.
inline std::vector<std::string> Concat(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- Files, read and written whole --------------------------------------------------------

// The bytes of a file; empty where there is none.
inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---- The real game run as a program -------------------------------------------------------

// A scratch folder under /tmp for one game, removed with everything in it when it goes.
class ScratchFolder {
 public:
  // what names the folder (/tmp/tesvari-WHAT-XXXXXX), for whoever finds one left behind.
  explicit ScratchFolder(const std::string& what) {
    std::string pattern = "/tmp/tesvari-" + what + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Empty where the folder could not be made.
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
  // The generated data as the game looks it up there: dataQV/ a link to the build's.
  void LinkData(const std::filesystem::path& dataFolder) const {
    std::filesystem::create_directory_symlink(dataFolder, dir_ / "dataQV");
  }

 private:
  std::filesystem::path dir_;
};

// Mesa's software renderer draws in the game's own thread: with several games on two cores its
// helper threads only add switching, and the picture is the same.
inline void DrawInTheGamesOwnThread() { ::setenv("LP_NUM_THREADS", "0", 1); }

// In a forked child: enters dir and runs args (args[0] is the program) there. Never returns; the
// child ends with 127 when the program cannot start.
[[noreturn]] inline void ExecIn(const std::string& dir, std::vector<std::string> args) {
  if (::chdir(dir.c_str()) != 0) ::_exit(127);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// ExecIn for the game: it draws in its own thread.
[[noreturn]] inline void ExecGameIn(const std::string& dir, std::vector<std::string> args) {
  DrawInTheGamesOwnThread();
  ExecIn(dir, std::move(args));
}

struct ProgramRun {
  bool ended = false;  // by itself, before the hang guard stopped it
  int status = -1;     // its exit status, or 128 + the signal that ended it
  std::string out, err;
};

// Runs args (args[0] is the program) in dir and waits for it to end; stdout and stderr are kept in
// files beside dir while it runs. A game draws in its own thread unless `prepare`, which runs in
// the child just before the program (its environment, its limits; it may end the child with
// 125), says otherwise. A program still running
// after `patience` is killed: a hang guard, far beyond what a loaded machine needs, never a
// speed test.
inline ProgramRun RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& args,
                             const std::function<void()>& prepare = {},
                             std::chrono::seconds patience = std::chrono::seconds(120)) {
  const std::filesystem::path outFile = dir.string() + ".out", errFile = dir.string() + ".err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) ::_exit(125);
    ::dup2(out, 1);
    ::dup2(err, 2);
    DrawInTheGamesOwnThread();
    if (prepare) prepare();
    ExecIn(dir.string(), args);
  }
  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int wstatus = 0;
  for (;;) {
    if (::waitpid(pid, &wstatus, WNOHANG) == pid) {
      run.ended = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = ReadAll(outFile);
  run.err = ReadAll(errFile);
  std::error_code ec;
  std::filesystem::remove(outFile, ec);
  std::filesystem::remove(errFile, ec);
  return run;
}

// Starts the replay harness with the original texts: the desktop's language settings are
// dropped, so that every picture is the original game's.
inline void WithTheOriginalTexts() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
}

// A game of the replay harness (replay: its path) in a new folder under /tmp beside the generated
// data (dataFolder, linked as dataQV/), its key script in keys.txt there, run with the arguments
// given after the harness's own `--keys keys.txt`, the original texts and then `prepare`'s
// settings. The folder stays for the test to read what the game left there; the test removes it.
struct ReplayGame {
  int status = -1;     // as ProgramRun's; -1 where the folder could not be made
  std::string output;  // what the harness printed on stdout
  std::string dir;
};

inline ReplayGame PlayReplay(const std::string& replay, const std::filesystem::path& dataFolder,
                             const std::string& keys, const std::vector<std::string>& args,
                             const std::function<void()>& prepare = {}) {
  ReplayGame game;
  std::string pattern = "/tmp/tesvari-replay-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return game;
  game.dir = pattern;
  std::filesystem::create_directory_symlink(dataFolder, game.dir + "/dataQV");
  std::ofstream(game.dir + "/keys.txt") << keys;
  std::vector<std::string> command = {replay, "--keys", "keys.txt"};
  command.insert(command.end(), args.begin(), args.end());
  // A game of a thousand frames takes a minute on a loaded machine: the guard is far beyond.
  const ProgramRun run = RunProgram(
      game.dir, command,
      [&] {
        WithTheOriginalTexts();
        if (prepare) prepare();
      },
      std::chrono::seconds(900));
  game.status = run.status;
  game.output = run.out;
  return game;
}

// ---- An X display of a test's own ---------------------------------------------------------

// What a shell command writes on its standard output.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Whether every program of a space-separated list is on the PATH.
inline bool HaveTools(const std::string& tools) {
  return std::system(("for t in " + tools + "; do command -v $t >/dev/null || exit 1; done").c_str()) == 0;
}

// Starts Xvfb on a display no other server holds, one screen of this size ("1280x1024x24"), as
// `server`. Its name (":N") once it takes connections; empty when it did not start.
inline std::string StartXvfb(const std::string& screen, pid_t& server) {
  int fds[2];
  if (::pipe(fds) != 0) return "";
  server = ::fork();
  if (server == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
             "-nolisten", "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  return number.empty() ? "" : ":" + number;
}

// Starts a program on a test's own display, in the folder `dir`, with the player's settings
// and data in folders of their own there (config/, player/); its stderr goes to dir/log and its
// stdout to dir/log.out. Mesa gets no threads of its own: on two cores they only add switching.
inline pid_t SpawnOnDisplay(const std::string& display, const std::filesystem::path& dir,
                            const std::vector<std::string>& args, const std::string& log) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "player").c_str(), 1);
    ::setenv("LP_NUM_THREADS", "0", 1);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (std::freopen((dir / log).c_str(), "w", stderr) == nullptr ||
        std::freopen((dir / (log + ".out")).c_str(), "w", stdout) == nullptr) {
      ::_exit(127);
    }
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Ends a program the test started, at once, and reaps it; pid is then -1.
inline void KillAndReap(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// ---- Pictures -----------------------------------------------------------------------------

// Pixels of the rectangle [x0, x1) x [y0, y1) of two pictures of one size (RGBA rows, top first:
// anything with width and pixels) whose colour differs by more than `tolerance` in a channel.
template <typename Picture>
int DifferentPixels(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1,
                    int tolerance = 0) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const size_t i = (static_cast<size_t>(y) * a.width + x) * 4;
      bool differs = false;
      for (int c = 0; c < 3; ++c) {
        const int step = static_cast<int>(a.pixels[i + c]) - static_cast<int>(b.pixels[i + c]);
        differs = differs || step > tolerance || -step > tolerance;
      }
      n += differs ? 1 : 0;
    }
  }
  return n;
}

// ---- The ranking: tables made from their places, and places read back from tables and files

// The places 1.. of a ranking as (time, code) pairs, up to the first empty slot.
using Places = std::vector<std::pair<double, int32_t>>;

// Thirty places holding these entries, each inserted as the game inserts a time (an equal time
// after the older one), so that the block's slots 30 and 31 are what the game's own leave.
inline TimeRanking RankingOf(const Places& entries) {
  TimeRanking r;
  FillEmptyRanking(r);
  for (const auto& [t, code] : entries) InsertTime(r, FindPlace(r, t), t, code);
  return r;
}

// The same, with every time of one player code.
inline TimeRanking RankingOf(const std::vector<double>& times, int32_t code) {
  Places entries;
  for (double t : times) entries.emplace_back(t, code);
  return RankingOf(entries);
}

inline Places PlacesOf(const TimeRanking& r) {
  Places out;
  for (int i = 0; i < kRankPlaces && !IsEmptySlot(r, i); ++i) {
    out.emplace_back(r.rankTime[i], r.rankCode[i]);
  }
  return out;
}

// The places of a ranking file's first 720 bytes; none for a missing or shorter file, or for
// something that is not a regular file (a FIFO is never opened). Read with the C++ streams,
// which a test's preloaded stall library does not hold up.
inline Places FilePlaces(const std::string& path) {
  TimeRanking r;
  FillEmptyRanking(r);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return PlacesOf(r);
  std::ifstream in(path, std::ios::binary);
  TimeRanking read;
  if (in.read(reinterpret_cast<char*>(&read), sizeof read)) r = read;
  return PlacesOf(r);
}

// The block's 720 bytes, as the ranking file holds them.
inline std::string BytesOf(const TimeRanking& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}
