// every_press_test.cpp -- the real game on an X display of its own with a window manager, keys
// tapped as a player taps them (xdotool's key: down, 12 ms, up, by the X test extension):
// every quick tap of F1 and Escape opens and closes the controls panel, on a quiet machine and
// with both cores busy; music switched off, full screen and the window's size are kept to the
// next run, in a settings folder of the test's own.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr char kTools[] = "Xvfb xdotool xwd openbox";
constexpr int kScreenWidth = 1600, kScreenHeight = 1200;
// How long a state may take to show: far more than a loaded machine needs. A lost tap never
// shows, and fails the test at the end of the wait.
constexpr auto kPatience = std::chrono::seconds(90);

// A picture of the window as X shows it: xwd's ZPixmap, 32 bits a pixel.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // three bytes a pixel, rows top first
  bool ok() const { return width > 0; }
};

uint32_t Big32(const std::string& d, size_t at) {
  return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
         (uint32_t(uint8_t(d[at + 2])) << 8) | uint8_t(d[at + 3]);
}

Shot ParseXwd(const std::string& d) {
  Shot shot;
  if (d.size() < 100) return shot;
  const uint32_t headerSize = Big32(d, 0), format = Big32(d, 8), width = Big32(d, 16),
                 height = Big32(d, 20), byteOrder = Big32(d, 28), bitsPerPixel = Big32(d, 44),
                 bytesPerLine = Big32(d, 48), colours = Big32(d, 76);
  const size_t start = headerSize + size_t{colours} * 12;
  if (format != 2 || bitsPerPixel != 32 || d.size() < start + size_t{bytesPerLine} * height) {
    return shot;
  }
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.rgb.resize(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(d.data() + start + y * bytesPerLine + x * 4);
      uint8_t* out = &shot.rgb[(size_t{y} * width + x) * 3];
      if (byteOrder == 0) {  // least significant byte first: B G R x
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
      } else {  // x R G B
        out[0] = p[1], out[1] = p[2], out[2] = p[3];
      }
    }
  }
  return shot;
}

// The brightest channel in a rectangle of the game's 1000 x 600 picture, which the window shows
// scaled to fit and centred.
int Brightest(const Shot& shot, int x0, int y0, int x1, int y1) {
  const double scale = std::min(shot.width / 1000.0, shot.height / 600.0);
  const double left = (shot.width - 1000.0 * scale) / 2, top = (shot.height - 600.0 * scale) / 2;
  int most = 0;
  for (int y = int(top + y0 * scale); y < int(top + y1 * scale); ++y) {
    for (int x = int(left + x0 * scale); x < int(left + x1 * scale); ++x) {
      const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + x) * 3];
      most = std::max({most, int(p[0]), int(p[1]), int(p[2])});
    }
  }
  return most;
}

// The title's ranking board draws white dashes at the left edge of where the panel's veil lies
// (x 102 to 116): bright with the panel closed, dimmed to a seventh under the veil.
enum class Panel { kOpen, kClosed, kNeither };
Panel PanelIn(const Shot& shot) {
  if (!shot.ok()) return Panel::kNeither;
  const int brightest = Brightest(shot, 102, 100, 116, 420);
  if (brightest < 80) return Panel::kOpen;
  if (brightest > 200) return Panel::kClosed;
  return Panel::kNeither;
}

class EveryPress : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTools(kTools)) GTEST_SKIP() << "needs " << kTools << " (scripts/setup installs them)";
    ASSERT_FALSE(scratch.dir().empty());
    dir = scratch.dir();
    scratch.LinkData(DATA_DIR);
    StartDisplay();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    windowManager = Spawn({"openbox"}, "openbox.log");
  }

  void TearDown() override {
    StopGame();
    for (pid_t pid : busy) Stop(pid);
    Stop(windowManager);
    Stop(server);
  }

  // An X server of the test's own: keys go to the game, whatever else runs on the machine.
  void StartDisplay() {
    const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    display = StartXvfb(screen, server);
  }

  pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
    return SpawnOnDisplay(display, dir, args, log);
  }

  static void Stop(pid_t& pid) { KillAndReap(pid); }

  std::string X(const std::string& command) {
    return Output("DISPLAY=" + display + " " + command + " 2>/dev/null");
  }

  // Starts the game and waits for its window, which then has the keyboard.
  void StartGame() {
    game = Spawn({GAME_BIN}, "game.log");
    window = X("timeout 120 xdotool search --sync --onlyvisible --name Tesvari");
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty()) << "no game window";
    X("xdotool windowactivate --sync " + window);
  }

  // Waits for the game to end by itself; its exit status.
  int GameEnds() {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(game, &status, WNOHANG) == game) {
        game = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -2;
  }

  void StopGame() { Stop(game); }

  Shot Take() { return ParseXwd(X("xwd -silent -id " + window)); }

  // Waits until the window shows the panel so (the title faded in, for a closed one).
  bool PanelBecomes(Panel wanted) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      if (PanelIn(Take()) == wanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  void Tap(const char* key) { X(std::string("xdotool key ") + key); }

  // The window's size, as "WIDTHxHEIGHT", and whether the window manager has it full screen.
  std::string WindowSize() {
    const std::string info = X("xwininfo -id " + window);
    auto number = [&](const std::string& label) {
      const size_t at = info.find(label);
      return at == std::string::npos ? std::string("?")
                                     : std::to_string(std::atoi(info.c_str() + at + label.size()));
    };
    return number("Width: ") + "x" + number("Height: ");
  }
  bool FullScreen() {
    return X("xprop -id " + window + " _NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") !=
           std::string::npos;
  }
  bool WindowBecomes(const std::string& size, bool full) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      if (WindowSize() == size && FullScreen() == full) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::string Settings() { return ReadAll(dir / "config" / "tesvari" / "settings"); }
  std::string GameLog() { return ReadAll(dir / "game.log"); }

  void FiveTappedPairs() {
    StartGame();
    ASSERT_TRUE(PanelBecomes(Panel::kClosed)) << "the title never showed";
    for (int pair = 1; pair <= 5; ++pair) {
      SCOPED_TRACE("pair " + std::to_string(pair));
      Tap("F1");
      ASSERT_TRUE(PanelBecomes(Panel::kOpen)) << "F1 was lost";
      Tap("Escape");
      ASSERT_TRUE(PanelBecomes(Panel::kClosed)) << "Escape was lost, or ended the game";
    }
    Tap("Escape");
    EXPECT_EQ(GameEnds(), 0) << "Escape on the title ends the game\n" << GameLog();
    EXPECT_FALSE(fs::exists(dir / "config" / "tesvari")) << "nothing changed, nothing kept";
  }

  ScratchFolder scratch{"presses"};  // removed after TearDown has stopped every program
  fs::path dir;
  std::string display;
  std::string window;
  pid_t server = -1, windowManager = -1, game = -1;
  std::vector<pid_t> busy;
};

TEST_F(EveryPress, FiveQuickF1AndEscapeTapsOpenAndCloseThePanelOnAQuietMachine) {
  FiveTappedPairs();
}

TEST_F(EveryPress, FiveQuickF1AndEscapeTapsOpenAndCloseThePanelWithBothCoresBusy) {
  for (int core = 0; core < 2; ++core) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (volatile unsigned long spin = 0;; spin = spin + 1) {
      }
    }
    busy.push_back(pid);
  }
  FiveTappedPairs();
}

TEST_F(EveryPress, MusicFullScreenAndTheWindowsSizeAreKeptToTheNextRun) {
  StartGame();
  ASSERT_TRUE(PanelBecomes(Panel::kClosed));
  ASSERT_TRUE(WindowBecomes("1000x600", false)) << "a first run opens as it always did";
  Tap("b");
  Tap("F11");
  ASSERT_TRUE(WindowBecomes(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
                            true));
  Tap("Escape");
  ASSERT_EQ(GameEnds(), 0) << GameLog();
  EXPECT_EQ(Settings(),
            "# Tesvari settings, kept from one run to the next\nmusic=off\nfullscreen=on\n");

  // Started again: full screen at once; B switches the music that was kept off back on.
  StartGame();
  EXPECT_TRUE(WindowBecomes(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
                            true));
  ASSERT_TRUE(PanelBecomes(Panel::kClosed));
  Tap("b");
  Tap("F11");
  ASSERT_TRUE(WindowBecomes("1000x600", false)) << "back to the window it had";
  X("xdotool windowsize --sync " + window + " 1200 720");
  ASSERT_TRUE(WindowBecomes("1200x720", false));
  Tap("Escape");
  ASSERT_EQ(GameEnds(), 0) << GameLog();
  EXPECT_EQ(Settings(),
            "# Tesvari settings, kept from one run to the next\nmusic=on\nfullscreen=off\n"
            "window=1200x720\n");

  StartGame();
  EXPECT_TRUE(WindowBecomes("1200x720", false));
  ASSERT_TRUE(PanelBecomes(Panel::kClosed));
  Tap("Escape");
  EXPECT_EQ(GameEnds(), 0) << GameLog();
  EXPECT_EQ(GameLog().find("settings"), std::string::npos) << GameLog();
}

}  // namespace
