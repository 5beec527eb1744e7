// Every press counts: a key that goes down and up between two frames (both events taken in one
// pump of the window messages) reads as held for the one frame after, for every key the game
// reads, on the kit and in the game itself.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/controls.h"
#include "app/game_loop.h"
#include "game/fade.h"
#include "platform/real_kit.h"

namespace {

namespace fs = std::filesystem;

struct GameKey {
  const char* name;
  int pcCode;
  SDL_Scancode scancode;
  bool added;  // read with IsAddedKeyDown
};
constexpr GameKey kGameKeys[] = {
    {"Escape", kKeyEscape, SDL_SCANCODE_ESCAPE, false},
    {"Backspace", kKeyBackspace, SDL_SCANCODE_BACKSPACE, false},
    {"Enter", kKeyEnter, SDL_SCANCODE_RETURN, false},
    {"keypad Enter", kKeyEnter, SDL_SCANCODE_KP_ENTER, false},
    {"Left Shift", kKeyLeftShift, SDL_SCANCODE_LSHIFT, false},
    {"B", kKeyB, SDL_SCANCODE_B, false},
    {"Left", kKeyLeft, SDL_SCANCODE_LEFT, false},
    {"Right", kKeyRight, SDL_SCANCODE_RIGHT, false},
    {"R", kKeyR, SDL_SCANCODE_R, true},
    {"F1", kKeyF1, SDL_SCANCODE_F1, true},
    {"Up", kKeyUp, SDL_SCANCODE_UP, true},
};

// What the X server sends for a key: down, then (unless only pressed) up, both queued before
// the game's next pump.
void QueueKey(SDL_Scancode scancode, bool down, int repeat = 0) {
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = static_cast<Uint8>(repeat);
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void QueueTap(SDL_Scancode scancode) {
  QueueKey(scancode, true);
  QueueKey(scancode, false);
}

// Every key the game reads, as "Name " for each that reads as held.
std::string HeldKeys(RealKit& kit) {
  std::string held;
  for (const GameKey& k : kGameKeys) {
    if (k.scancode == SDL_SCANCODE_KP_ENTER) continue;  // the same code as Enter
    const int down = k.added ? kit.IsAddedKeyDown(k.pcCode) : kit.IsKeyDown(k.pcCode);
    if (down != 0) held += std::string(k.name) + " ";
  }
  return held;
}

class KeyPresses : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.SetScreenMode(1000, 600, 32, 60);
    kit.DisableSound();
    kit.SetPacing(false);
    ASSERT_EQ(kit.InitLibrary(), 0) << "no GL 3.3 context; run under xvfb-run";
    kit.ProcessWindowMessages();  // whatever the window's opening queued
  }
  RealKit kit;
};

TEST_F(KeyPresses, ATapBetweenTwoFramesReadsAsHeldForTheOneFrameAfter) {
  ASSERT_EQ(HeldKeys(kit), "");
  for (const GameKey& k : kGameKeys) {
    SCOPED_TRACE(k.name);
    QueueTap(k.scancode);
    ASSERT_EQ(kit.ProcessWindowMessages(), 0);
    const std::string name = k.scancode == SDL_SCANCODE_KP_ENTER ? "Enter" : k.name;
    EXPECT_EQ(HeldKeys(kit), name + " ") << "read as often as the frame likes";
    EXPECT_EQ(HeldKeys(kit), name + " ");
    kit.ProcessWindowMessages();
    EXPECT_EQ(HeldKeys(kit), "") << "the next frame sees it released";
  }
}

TEST_F(KeyPresses, TapsOfSeveralKeysInOneFrameAllCount) {
  QueueTap(SDL_SCANCODE_F1);
  QueueTap(SDL_SCANCODE_ESCAPE);
  QueueTap(SDL_SCANCODE_B);
  kit.ProcessWindowMessages();
  EXPECT_EQ(HeldKeys(kit), "Escape B F1 ");
  kit.ProcessWindowMessages();
  EXPECT_EQ(HeldKeys(kit), "");
}

// Each tap is shown, in order, one change a frame: a second tap in the next frame reads
// released for a frame between. (Queued events leave SDL's keyboard state alone, so a key
// queued as held is not held here: the held keys' reads are the window's own level.)
TEST_F(KeyPresses, EveryTapSinceTheLastFrameIsShownInOrder) {
  const struct {
    const char* what;
    std::vector<int> taps;  // taps queued before each pump
    std::string reads;      // Enter as each pump leaves it: 1 held, 0 not
  } cases[] = {
      {"taps in consecutive frames", {1, 1, 0, 0}, "1010"},
      {"two taps between two frames", {2, 0, 0, 0}, "1010"},
      {"three taps, then one more", {3, 0, 1, 0, 0, 0, 0, 0}, "10101010"},
      {"taps two frames apart", {1, 0, 1, 0}, "1010"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reads;
    for (int taps : c.taps) {
      for (int t = 0; t < taps; ++t) QueueTap(SDL_SCANCODE_RETURN);
      kit.ProcessWindowMessages();
      reads += kit.IsKeyDown(kKeyEnter) ? "1" : "0";
    }
    EXPECT_EQ(reads, c.reads);
    kit.ProcessWindowMessages();
    ASSERT_EQ(HeldKeys(kit), "");
  }
}

// A key the X server repeats is held (and reads so by its state); the repeats are no presses.
TEST_F(KeyPresses, KeyRepeatsAreNoNewPresses) {
  QueueKey(SDL_SCANCODE_RETURN, true, 1);
  QueueKey(SDL_SCANCODE_B, true, 1);
  kit.ProcessWindowMessages();
  EXPECT_EQ(HeldKeys(kit), "");
}

// The game on the real kit, keys tapped between two of its frames as a quick player does.
class TappedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir = fs::current_path();
    char templ[] = "/tmp/tesvari-taps-XXXXXX";
    dir = ::mkdtemp(templ);
    fs::create_symlink(fs::path(DATA_DIR) / "dataQV", fs::path(dir) / "dataQV");
    fs::current_path(dir);
    kit.DisableSound();
    kit.SetPacing(false);
    ctx = std::make_unique<GameContext>(kit);
    StartUp(*ctx);
    ASSERT_TRUE(kit.started()) << "no GL 3.3 context; run under xvfb-run";
    Frames(60);  // the title faded in
  }
  void TearDown() override {
    if (ctx) kit.EndLibrary();
    fs::current_path(oldDir);
    fs::remove_all(dir);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(RunFrame(*ctx)) << "the game ended";
  }
  // A tap queued before the next frame, which is run.
  void Tap(SDL_Scancode scancode) {
    QueueTap(scancode);
    Frames(1);
  }

  RealKit kit;
  std::unique_ptr<GameContext> ctx;
  fs::path oldDir;
  std::string dir;
};

TEST_F(TappedGame, F1AndEscapeTapsOpenAndCloseThePanelAndNeverEndTheGame) {
  for (int pair = 0; pair < 5; ++pair) {
    SCOPED_TRACE(pair);
    Tap(SDL_SCANCODE_F1);
    EXPECT_EQ(ctx->controlsShown, 1) << "F1 opens the panel";
    Frames(3);
    Tap(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(ctx->controlsShown, 0) << "Escape closes it";
    Frames(3);  // still on the title: that Escape did not end the game
    EXPECT_EQ(ctx->screenState, kTitle);
  }
  // Two taps in consecutive frames, as on a machine too busy for the player's pace: the
  // second is shown a frame later, after a frame that reads F1 released.
  Tap(SDL_SCANCODE_F1);
  EXPECT_EQ(ctx->controlsShown, 1);
  Tap(SDL_SCANCODE_F1);
  Frames(1);
  EXPECT_EQ(ctx->controlsShown, 0) << "the second F1 closes it again";
}

TEST_F(TappedGame, TitleAndCodeKeysCountATap) {
  Tap(SDL_SCANCODE_B);
  EXPECT_EQ(ctx->musicOn, 0);
  Tap(SDL_SCANCODE_B);
  Frames(1);
  EXPECT_EQ(ctx->musicOn, 1) << "a tap in the next frame switches it back";
  Tap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(ctx->confirmPending, 1) << "Enter starts the fade-out";
  while (ctx->screenState != kCodeSelect) Frames(1);
  Frames(2);
  const int code = ctx->playerCode;
  Tap(SDL_SCANCODE_RIGHT);
  EXPECT_EQ(ctx->playerCode, code + 1);
  Frames(1);
  Tap(SDL_SCANCODE_RIGHT);
  EXPECT_EQ(ctx->playerCode, code + 2);
  // Three taps between two frames: three letters on, one a frame every other frame.
  QueueTap(SDL_SCANCODE_RIGHT);
  QueueTap(SDL_SCANCODE_RIGHT);
  QueueTap(SDL_SCANCODE_RIGHT);
  Frames(6);
  EXPECT_EQ(ctx->playerCode, code + 5);
  Tap(SDL_SCANCODE_LEFT);
  EXPECT_EQ(ctx->playerCode, code + 4);
  Frames(1);
  Tap(SDL_SCANCODE_KP_ENTER);
  EXPECT_EQ(ctx->confirmPending, 1) << "keypad Enter confirms the code";
}

// Escape on the title ends the game with a tap as with a press held.
TEST_F(TappedGame, AnEscapeTapOnTheTitleEndsTheGame) {
  QueueTap(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(RunFrame(*ctx));
  ctx.reset();
}

}  // namespace
