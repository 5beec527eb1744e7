// result_end_test.cpp -- the real game ended on the result screen, before the player leaves it,
// in each of the five ways a game is ended from outside: SIGTERM, SIGINT (Ctrl+C), SIGHUP (the
// terminal closed), the window closed through the window manager, and the display gone (the X
// server drops the game's connection). The race's time must be in the ranking the next game's
// title shows, with no rescue file: the disk is a healthy local one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr char kTools[] = "Xvfb xdotool openbox";
// How long a state may take to show: far more than a loaded machine needs.
constexpr auto kPatience = std::chrono::seconds(180);

// Seed 1725944 lays every ball off the middle of the course: Up alone drives player "A" to the
// finish near frame 1006 (see NewPlayer.FinishesARaceWithUpAloneAndRacesAgainWithR). Nothing
// leaves the result afterwards; frame 1100's picture says the result is up.
constexpr char kSeed[] = "1725944";
constexpr char kKeys[] =
    "1 Enter down\n2 Enter up\n123 Enter down\n124 Enter up\n184 Right down\n185 Right up\n"
    "186 Enter down\n187 Enter up\n247 Up down\n";
constexpr int kResultFrame = 1100;

enum class Way { kTerm, kInt, kHangUp, kWindowClosed, kDisplayGone };

class ResultEnd : public ::testing::TestWithParam<std::pair<const char*, Way>> {
 protected:
  void SetUp() override {
    if (!HaveTools(kTools)) GTEST_SKIP() << "needs " << kTools << " (scripts/setup installs them)";
    char templ[] = "/tmp/tesvari-resultend-XXXXXX";
    dir = ::mkdtemp(templ);
    fs::create_symlink(DATA_DIR, dir / "dataQV");
    std::ofstream(dir / "keys.txt") << kKeys;
    StartDisplay();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    windowManager = Spawn({"openbox"}, "openbox.log");
  }

  void TearDown() override {
    Stop(game);
    Stop(windowManager);
    Stop(server);
    if (!dir.empty()) fs::remove_all(dir);
  }

  // An X server of the test's own, so that its window manager and its keys reach this game.
  void StartDisplay() { display = StartXvfb("1280x1024x24", server); }

  pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
    return SpawnOnDisplay(display, dir, args, log);
  }

  static void Stop(pid_t& pid) { KillAndReap(pid); }

  std::string X(const std::string& command) {
    return Output("DISPLAY=" + display + " " + command + " 2>/dev/null");
  }

  // Waits for the game to end by itself: whether it did.
  bool GameEnds() {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      if (::waitpid(game, nullptr, WNOHANG) == game) {
        game = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // What the game said on stderr.
  std::string Log() const {
    std::ifstream in(dir / "game.log");
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  // The thirty places the next game's title shows (the storing tool reads as the title does).
  std::vector<std::pair<double, int>> NextTitle() {
    const std::string out = Output(std::string(STORE_TIMES_BIN) + " --show " +
                                   (dir / "TimeRanking.tr").string());
    std::vector<std::pair<double, int>> places;
    std::istringstream in(out);
    double t;
    int code;
    while (in >> t >> code) {
      if (t != 99999.0) places.emplace_back(t, code);
    }
    return places;
  }

  fs::path dir;
  std::string display;
  pid_t server = -1, windowManager = -1, game = -1;
};

TEST_P(ResultEnd, TheNextGamesTitleHasTheTime) {
  const Way way = GetParam().second;
  const fs::path shot = dir / "result.png";
  game = Spawn({REPLAY_BIN, "--seed", kSeed, "--keys", "keys.txt", "--frames", "1000000",
                "--shots-only", "--shot", std::to_string(kResultFrame) + ":" + shot.string()},
               "game.log");
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!fs::exists(shot) && std::chrono::steady_clock::now() < until &&
         ::waitpid(game, nullptr, WNOHANG) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(shot)) << "the game never reached its result; it said:\n" << Log();
  EXPECT_FALSE(fs::exists(dir / "TimeRanking.tr")) << "stored before the player left the result";

  switch (way) {
    case Way::kTerm:
      ::kill(game, SIGTERM);
      break;
    case Way::kInt:
      ::kill(game, SIGINT);
      break;
    case Way::kHangUp:
      ::kill(game, SIGHUP);
      break;
    case Way::kWindowClosed: {
      std::string window = X("timeout 60 xdotool search --sync --onlyvisible --name Tesvari");
      window = window.substr(0, window.find('\n'));
      ASSERT_FALSE(window.empty()) << "no game window";
      // The window manager's close (Alt+F4 in openbox): the window is asked to close.
      X("xdotool windowactivate --sync " + window);
      X("xdotool key --clearmodifiers alt+F4");
      break;
    }
    case Way::kDisplayGone: {
      std::string window = X("timeout 60 xdotool search --sync --onlyvisible --name Tesvari");
      window = window.substr(0, window.find('\n'));
      ASSERT_FALSE(window.empty()) << "no game window";
      // The X server drops the game's connection, as when the display goes away.
      X("xdotool windowkill " + window);
      break;
    }
  }
  ASSERT_TRUE(GameEnds()) << "the game did not end";

  const std::vector<std::pair<double, int>> places = NextTitle();
  ASSERT_EQ(places.size(), 1u) << "the time is not on the next game's title; the game said:\n"
                               << Log();
  EXPECT_GT(places[0].first, 10.0);
  EXPECT_LT(places[0].first, 12.0);
  EXPECT_EQ(places[0].second, 1);
  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(dir / "player" / "tesvari", ec) || ec) << "a rescue file was written";
}

INSTANTIATE_TEST_SUITE_P(
    FiveWays, ResultEnd,
    ::testing::Values(std::make_pair("Term", Way::kTerm), std::make_pair("Int", Way::kInt),
                      std::make_pair("HangUp", Way::kHangUp),
                      std::make_pair("WindowClosed", Way::kWindowClosed),
                      std::make_pair("DisplayGone", Way::kDisplayGone)),
    [](const ::testing::TestParamInfo<std::pair<const char*, Way>>& info) {
      return std::string(info.param.first);
    });

}  // namespace
