// player_flow_test.cpp -- the quick-restart loop in the real game (replay harness, real window,
// generated data): a race laid again after steering into the pause looks, 150 frames in, as a
// race started fresh from the title at the same hour; Backspace in the pause brings the title
// back, and the pause names it; the harness explains itself.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "test_support.h"
#include "platform/readers/image_file.h"

namespace {

namespace fs = std::filesystem;

// The harness in a folder of its own beside the generated data, with the original texts.
ReplayGame RunReplay(const std::string& keys, std::vector<std::string> extra) {
  extra.insert(extra.begin(), {"--seed", "5"});
  return PlayReplay(REPLAY_BIN, std::string(DATA_DIR) + "/dataQV", keys, extra);
}

// Two runs' pictures count a pixel as different where a channel differs by more than this.
constexpr int kTolerance = 40;

class PlayerFlow : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& dir : dirs) fs::remove_all(dir);
  }
  std::vector<std::string> dirs;
};

// Enter on the title at 1, Enter on the code screen at 123, the time of day one to the right
// (early morning) at 184, Enter at 186: the race is set up on 247.
constexpr char kToTheRace[] =
    "1 Enter down\n2 Enter up\n123 Enter down\n124 Enter up\n184 Right down\n185 Right up\n"
    "186 Enter down\n187 Enter up\n";
constexpr int kFirstRace = 247;

// The box round the car at the screen centre: the car and the road below it, well short of the
// balls (which lie past the start line) and of the HUD but for the bottom of READY.
constexpr int kBox[4] = {440, 240, 560, 360};

TEST_F(PlayerFlow, ARaceLaidAgainShowsTheRoadBelowTheCarAsAFreshOne) {
  // Left held from the start with a little throttle, Escape with Left still held, then R: the
  // next race is set up on 381, 61 frames after R.
  const std::string again = std::string(kToTheRace) +
                            "247 Left down\n247 LShift down\n267 LShift up\n300 Escape down\n"
                            "301 Escape up\n320 R down\n321 R up\n340 Left up\n";
  const int nextRace = 381;
  const int fresh150 = kFirstRace + 149;
  const int again150 = nextRace + 149;
  auto freshRun = std::async(std::launch::async, RunReplay, std::string(kToTheRace),
                             std::vector<std::string>{"--frames", std::to_string(fresh150),
                                                      "--shot", "299:turning.png", "--shot",
                                                      std::to_string(fresh150) + ":150.png",
                                                      "--shots-only"});
  const ReplayGame run = RunReplay(again, {"--frames", std::to_string(again150), "--shot",
                                    "299:turning.png", "--shot",
                                    std::to_string(again150) + ":150.png", "--shots-only"});
  const ReplayGame fresh = freshRun.get();
  dirs = {run.dir, fresh.dir};
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_EQ(fresh.status, 0) << fresh.output;

  RgbaImage freshTurning, freshShot, turning, shot;
  ASSERT_TRUE(LoadRgbaImage(fresh.dir + "/turning.png", freshTurning));
  ASSERT_TRUE(LoadRgbaImage(fresh.dir + "/150.png", freshShot));
  ASSERT_TRUE(LoadRgbaImage(run.dir + "/turning.png", turning));
  ASSERT_TRUE(LoadRgbaImage(run.dir + "/150.png", shot));
  const int area = (kBox[2] - kBox[0]) * (kBox[3] - kBox[1]);
  // The box does see a turned car and a swung camera: the first race, steered, against the
  // fresh one at the same frame.
  EXPECT_GT(
      DifferentPixels(turning, freshTurning, kBox[0], kBox[1], kBox[2], kBox[3], kTolerance),
      area / 20);
  // The race laid again, 150 frames in, against the fresh race 150 frames in.
  const int differing =
      DifferentPixels(shot, freshShot, kBox[0], kBox[1], kBox[2], kBox[3], kTolerance);
  EXPECT_LE(differing, area / 400) << differing << " of " << area << " pixels differ";
}

TEST_F(PlayerFlow, BackspaceInThePauseBringsTheTitleBackAndThePauseNamesIt) {
  // The car standing at the start (the camera settled behind it), Escape at 400, Backspace at
  // 440: the title from 441 to the last frame, 520.
  const std::string keys = std::string(kToTheRace) +
                           "400 Escape down\n401 Escape up\n440 Backspace down\n441 Backspace up\n";
  const ReplayGame run = RunReplay(keys, {"--frames", "520", "--report", "--shot", "399:racing.png",
                                   "--shot", "430:paused.png", "--shots-only"});
  dirs = {run.dir};
  ASSERT_EQ(run.status, 0) << run.output;
  // 61 title frames before the game, 80 after the give-up; the race from 248 to 440.
  EXPECT_NE(run.output.find("screen=title frames=141 "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("screen=race frames=193 "), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(run.dir + "/TimeRanking.tr")) << "a race given up stores nothing";

  // Under the pause image (which ends at y 410) a line names Backspace and R; the car and the
  // camera stand still meanwhile, so nothing else there changes.
  RgbaImage racing, paused;
  ASSERT_TRUE(LoadRgbaImage(run.dir + "/racing.png", racing));
  ASSERT_TRUE(LoadRgbaImage(run.dir + "/paused.png", paused));
  EXPECT_GT(DifferentPixels(racing, paused, 250, 418, 750, 446, kTolerance), 300);
  EXPECT_EQ(DifferentPixels(racing, paused, 250, 450, 750, 480, kTolerance), 0);
}

TEST_F(PlayerFlow, TheHarnessPrintsItsUsageOnHelp) {
  const ReplayGame run = RunReplay("", {"--help"});
  dirs = {run.dir};
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.rfind("usage: tesvari-replay", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("--shots-only"), std::string::npos);
}

}  // namespace
