// The generated data folder through the real kit: every catalogue file loads, and the course,
// car, ball and HUD images look the way the game relies on when drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/readers/image_file.h"
#include "platform/real_kit.h"

namespace {

const std::string kData = DATA_DIR "/dataQV/";

struct Rgb {
  int r, g, b;
};

class GameData : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.SetScreenMode(1000, 600, 32, 60);
    kit.SetAntiAliasing(4, 2);
    kit.ChangeWindowMode(1);
    kit.DisableSound();  // sounds are still read, so their handles and rates are checked
    kit.SetPacing(false);
    ASSERT_EQ(kit.InitLibrary(), 0) << "no GL 3.3 context; run under xvfb-run";
    kit.SetDrawTarget(-2);
    // The start-up (daytime) lighting.
    kit.SetDefaultLightEnabled(1);
    kit.SetDefaultLightDiffuse(MakeColorF(0.7f, 0.7f, 0.7f, 0));
    kit.SetDefaultLightSpecular(MakeColorF(0.7f, 0.7f, 0.7f, 0));
    kit.SetDefaultLightAmbient(MakeColorF(0.7f, 0.7f, 0.7f, 0));
    kit.SetDefaultLightDirection(MakeVec3(0.5735765f, -1.0f, 0.8191521f));
  }
  void TearDown() override { kit.EndLibrary(); }

  // Reads the whole back buffer once, keeping it as a screenshot in the build folder for
  // people to look at ("game_data_<name>.png").
  void Grab(const char* name) {
    std::string path = std::string(DATA_DIR) + "/game_data_" + name + ".png";
    ASSERT_TRUE(kit.SaveScreenshot(path.c_str()));
    ASSERT_TRUE(LoadRgbaImage(path, frame));
    ASSERT_EQ(frame.width, 1000);
    ASSERT_EQ(frame.height, 600);
  }
  Rgb At(int x, int y) const {
    const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4];
    return {p[0], p[1], p[2]};
  }

  RgbaImage frame;

  RealKit kit;
};

TEST_F(GameData, EveryCatalogueFileLoadsThroughTheKit) {
  for (const char* name : {"pause.png", "title2.png", "enter.png", "bret.png", "l.png", "c.png",
                           "s.png", "handle.png", "ready.png", "go.png", "col.png", "1g.png",
                           "2g.png", "3g.png"})
    EXPECT_NE(kit.LoadImage((kData + name).c_str(), 0), -1) << name;
  for (const char* name : {"stage2.mqo", "eneball.mqo", "car.mqo"})
    EXPECT_NE(kit.LoadModel((kData + name).c_str()), -1) << name;
  struct SoundCase {
    const char* name;
    int rate;
  };
  for (const SoundCase& s : {SoundCase{"hazard.wav", 44100}, {"eng5.wav", 44100},
                             {"hit.wav", 44100}, {"openjp.wav", 44100}, {"inp.wav", 44100},
                             {"engstart.wav", 44100}, {"check.wav", 44100},
                             {"clear.wav", 44100}, {"s.wav", 44100}}) {
    int handle = kit.LoadSound((kData + s.name).c_str(), 3, -1);
    EXPECT_NE(handle, -1) << s.name;
    EXPECT_EQ(kit.GetSoundFrequency(handle), s.rate) << s.name;
  }
}

// The race's view at the start: the chase camera 1000 units behind and above the car at
// (500, 10, -500), on a white sky. The road runs up the middle of the screen with grass on both
// sides, and the car sits at the centre.
TEST_F(GameData, RaceViewShowsRoadInTheMiddleGrassAtTheSidesAndTheCar) {
  int stage = kit.LoadModel((kData + "stage2.mqo").c_str());
  int car = kit.LoadModel((kData + "car.mqo").c_str());
  ASSERT_NE(stage, -1);
  ASSERT_NE(car, -1);
  kit.ClearFrame();
  kit.DrawRectangle(0, 0, 1000, 600, MakeColor(255, 255, 255), 1);
  const Vec3 carPos = MakeVec3(500, 10, -500);
  kit.SetCameraLookAt(MakeVec3(500, 994.8f, -673.6f), carPos);
  kit.SetModelPosition(stage, MakeVec3(0, 0, 0));
  kit.DrawModel(stage);
  kit.SetModelPosition(car, carPos);
  kit.SetModelRotation(car, MakeVec3(0, -1.5707963705062866f, 0));
  kit.SetModelScale(car, MakeVec3(0.1f, 0.1f, 0.1f));
  kit.DrawModel(car);
  Grab("race_start");

  auto grey = [](Rgb c) { return std::abs(c.r - c.g) < 20 && std::abs(c.g - c.b) < 20 && c.r > 25 && c.r < 200; };
  auto green = [](Rgb c) { return c.g > c.r + 20 && c.g > c.b + 20; };
  // Road between the car and the screen's quarter marks, a little ahead of the car.
  for (int x : {330, 420, 580, 670}) {
    Rgb c = At(x, 200);
    EXPECT_TRUE(grey(c)) << "road at x " << x << ": " << c.r << "," << c.g << "," << c.b;
  }
  for (int x : {40, 960}) {
    Rgb c = At(x, 300);
    EXPECT_TRUE(green(c)) << "grass at x " << x << ": " << c.r << "," << c.g << "," << c.b;
  }
  // The red car at the centre: some red body within a few pixels of it.
  int red = 0;
  for (int y = 290; y <= 310; ++y) {
    for (int x = 494; x <= 506; ++x) {
      const Rgb c = At(x, y);
      if (c.r > c.g + 60 && c.r > c.b + 60) ++red;
    }
  }
  EXPECT_GT(red, 5) << "no red car at the centre";
  // No sky shows anywhere in the lower half: the ground covers the view.
  for (int x = 0; x < 1000; x += 50) {
    Rgb s = At(x, 580);
    EXPECT_FALSE(s.r == 255 && s.g == 255 && s.b == 255) << "sky at x " << x;
  }
}

// Seen from the title's orbit, the ball's coloured segments move when it turns about Y.
TEST_F(GameData, BallShowsItsSpin) {
  int ball = kit.LoadModel((kData + "eneball.mqo").c_str());
  ASSERT_NE(ball, -1);
  auto draw = [&](float spin) {
    kit.ClearFrame();
    kit.SetCameraLookAt(MakeVec3(0, 150, -300), MakeVec3(0, 50, 0));
    kit.SetModelScale(ball, MakeVec3(100, 100, 100));
    kit.SetModelPosition(ball, MakeVec3(0, 50, 0));
    kit.SetModelRotation(ball, MakeVec3(0, spin, 0));
    kit.DrawModel(ball);
  };
  draw(0.0f);
  Grab("ball_still");
  Rgb before[5];
  for (int i = 0; i < 5; ++i) before[i] = At(440 + i * 30, 300);
  draw(0.5f);
  Grab("ball_turned");
  int changed = 0;
  for (int i = 0; i < 5; ++i) {
    Rgb after = At(440 + i * 30, 300);
    EXPECT_GT(after.r + after.g + after.b, 30) << "the ball covers the middle";
    changed += std::abs(after.r - before[i].r) + std::abs(after.g - before[i].g) +
                   std::abs(after.b - before[i].b) > 60;
  }
  EXPECT_GE(changed, 2);
}

// The title logo added onto black shows where the title draws it and leaves the rest black.
TEST_F(GameData, TitleLogoAddsLightOnlyWhereItIs) {
  int logo = kit.LoadImage((kData + "title2.png").c_str(), 0);
  ASSERT_NE(logo, -1);
  kit.ClearFrame();
  kit.SetBlendMode(2, 255);
  kit.DrawImageRotated(500, 210, 1.0, 0.0, logo, 1, 0);
  Grab("title_logo");
  int lit = 0;
  for (int y = 130; y < 300; y += 4)
    for (int x = 150; x < 850; x += 4) {
      Rgb c = At(x, y);
      lit += c.r + c.g + c.b > 300;
    }
  EXPECT_GT(lit, 200);
  for (int x : {10, 990}) {
    Rgb c = At(x, 210);
    EXPECT_EQ(c.r + c.g + c.b, 0);
  }
  Rgb below = At(500, 400);
  EXPECT_EQ(below.r + below.g + below.b, 0);
}

}  // namespace
