// The window can be resized: the game's 1000 x 600 picture is scaled to fit, shape kept.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/render/frame_state.h"
#include "platform/real_kit.h"

namespace {

class ScaledWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.SetScreenMode(1000, 600, 32, 60);
    kit.SetAntiAliasing(4, 2);
    kit.DisableSound();
    ASSERT_EQ(kit.InitLibrary(), 0);
    kit.SetPacing(false);
    int w = 0, h = 0;
    kit.ReadShownPixels(w, h);  // keep what each frame shows
  }

  // Resizes and waits until the window reports the new size.
  void Resize(int w, int h) {
    kit.ResizeWindow(w, h);
    for (int i = 0; i < 200; ++i) {
      kit.ProcessWindowMessages();
      int dw = 0, dh = 0;
      SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &dw, &dh);
      if (dw == w && dh == h) return;
      SDL_Delay(10);
    }
    FAIL() << "the window did not take the size " << w << " x " << h;
  }

  // Draws the picture: black, with a red square over the game's pixels x 100..199, y 100..199,
  // then shows it and reads the window back. A few frames, as a player sees them: the driver
  // resizes the window's buffers a frame or two after the window itself.
  std::vector<uint8_t> DrawAndShow(int& w, int& h) {
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(kit.ClearFrame(), 0);
      kit.frame()->PrepareToDraw();  // the clear comes first, as before any kit drawing
      glEnable(GL_SCISSOR_TEST);
      glScissor(100, 600 - 200, 100, 100);  // GL counts rows from the bottom
      glClearColor(1, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
      EXPECT_EQ(kit.PresentFrame(), 0);
    }
    return kit.ReadShownPixels(w, h);
  }

  static uint32_t At(const std::vector<uint8_t>& px, int w, int x, int y) {
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }

  RealKit kit;
};

TEST_F(ScaledWindow, TwiceTheSizeShowsThePictureTwiceAsLarge) {
  Resize(2000, 1200);
  int w = 0, h = 0;
  const std::vector<uint8_t> px = DrawAndShow(w, h);
  ASSERT_EQ(w, 2000);
  ASSERT_EQ(h, 1200);
  EXPECT_EQ(At(px, w, 210, 210), 0xFF0000u) << "inside the square, scaled";
  EXPECT_EQ(At(px, w, 390, 390), 0xFF0000u);
  EXPECT_EQ(At(px, w, 410, 300), 0x000000u) << "right of the scaled square";
  EXPECT_EQ(At(px, w, 150, 150), 0x000000u) << "where the square would be unscaled";
  // The picture itself (screenshots, pixel reads) keeps the game's size.
  EXPECT_EQ(kit.ReadPixel(150, 150) >> 8, 0xFF0000u);
}

TEST_F(ScaledWindow, AWiderWindowGetsBarsLeftAndRight) {
  Resize(1200, 600);
  int w = 0, h = 0;
  const std::vector<uint8_t> px = DrawAndShow(w, h);
  ASSERT_EQ(w, 1200);
  // The picture keeps its size, centred: 100 pixels of bar each side.
  EXPECT_EQ(At(px, w, 250, 150), 0xFF0000u) << "the square, moved right by the bar";
  EXPECT_EQ(At(px, w, 150, 150), 0x000000u);
  EXPECT_EQ(At(px, w, 205, 150), 0xFF0000u);
  EXPECT_EQ(At(px, w, 195, 150), 0x000000u);
}

TEST_F(ScaledWindow, BackAtTheGamesSizeTheWindowShowsThePictureAsDrawn) {
  Resize(1500, 900);
  int w = 0, h = 0;
  DrawAndShow(w, h);
  Resize(1000, 600);
  const std::vector<uint8_t> px = DrawAndShow(w, h);
  ASSERT_EQ(w, 1000);
  EXPECT_EQ(At(px, w, 150, 150), 0xFF0000u);
  EXPECT_EQ(At(px, w, 250, 150), 0x000000u);
}

}  // namespace
