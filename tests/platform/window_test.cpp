// The real window under Xvfb: caption, icon, frames and 60 Hz pacing without vsync.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "game/texts.h"
#include "platform/real_kit.h"

namespace {

// Each test gets a kit of its own: SetUp hands over screen mode, caption, icon and anti-aliasing
// before InitLibrary opens the window, and the test then checks the result through SDL, pixel
// reads or return codes. If InitLibrary fails, the fatal assertion makes gtest skip the test body,
// so no test runs without a window.
class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.SetScreenMode(1000, 600, 32, 60);
    kit.SetWindowTitle(Texts().windowTitle.c_str());
    kit.SetWindowIcon(101);
    kit.SetAntiAliasing(4, 2);
    kit.DisableSound();
    ASSERT_EQ(kit.InitLibrary(), 0) << "no GL 3.3 context; run under xvfb-run";
  }
  RealKit kit;
};

TEST_F(RealWindow, OpensWithTheGamesCaptionAndSize) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Tesvari ~KESTIL~\u30001.7");
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(kit.ProcessWindowMessages(), 0);
}

TEST_F(RealWindow, ClearLeavesABlackBackBuffer) {
  kit.SetPacing(false);
  ASSERT_EQ(kit.ClearFrame(), 0);
  // The shift drops the lowest byte, so only the 24 colour bits are compared.
  EXPECT_EQ(kit.ReadPixel(500, 300) >> 8, 0u);
  EXPECT_EQ(kit.PresentFrame(), 0);
}

TEST_F(RealWindow, ClosingTheWindowIsReportedByTheMessagePump) {
  SDL_Event quit;
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_NE(kit.ProcessWindowMessages(), 0);
  // The first pump has already taken the one quit event off SDL's queue, so this answer has to
  // come from what the kit remembers.
  EXPECT_NE(kit.ProcessWindowMessages(), 0) << "stays closed";
}

// Xvfb has no vsync, so this is the timer's pacing. Reported, not asserted on: a loaded
// machine must not fail the build.
TEST_F(RealWindow, PacedFramesComeSixtyASecond) {
  for (int i = 0; i < 5; ++i) kit.PresentFrame();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 120; ++i) {
    kit.ClearFrame();
    ASSERT_EQ(kit.PresentFrame(), 0);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ measure  ] 120 paced frames took %.3f s (60 Hz is 2.000 s, %+.1f %%)\n", seconds,
              (seconds / 2.0 - 1.0) * 100.0);
  // Only a lower bound, so a slow machine still passes; 120 frames in 1.5 s would be 80 a second.
  EXPECT_GT(seconds, 1.5) << "frames are not paced at all";
}

}  // namespace
