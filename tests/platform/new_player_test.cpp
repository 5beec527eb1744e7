// new_player_test.cpp -- the real game as a new player meets it (replay harness, real window,
// generated data and catalogues): the code and time-of-day screens in the desktop's language,
// the original pictures byte for byte where the original texts are asked for; Up as the throttle,
// F1 for the controls and R for a race again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "platform/readers/image_file.h"
#include "ranking/ranking.h"
#include "ranking/ranking_journal.h"

namespace {

namespace fs = std::filesystem;

using Settings = std::vector<std::pair<std::string, std::string>>;  // the environment to set

// A folder of its own with the generated data; the game runs there with the settings given (and
// no other locale settings), the seed, keys and options given.
ReplayGame RunGame(const std::string& seed, const std::string& keys, const Settings& settings,
                   std::vector<std::string> extra) {
  extra.insert(extra.begin(), {"--seed", seed, "--report"});
  return PlayReplay(REPLAY_BIN, std::string(DATA_DIR) + "/dataQV", keys, extra, [&] {
    for (const auto& [name, value] : settings) ::setenv(name.c_str(), value.c_str(), 1);
  });
}

int BrightPixels(const RgbaImage& image, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
      n += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
    }
  }
  return n;
}

class NewPlayer : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& dir : dirs) fs::remove_all(dir);
  }
  std::vector<std::string> dirs;
};

// Enter on the title at 1, the code screen faded in at 170 (from 121), Enter at 175, the time
// of day faded in at 290 (from 235), F1 at 291: the controls over it.
constexpr char kToTheTimeOfDay[] =
    "1 Enter down\n2 Enter up\n175 Enter down\n176 Enter up\n291 F1 down\n";

TEST_F(NewPlayer, SeesTheChoiceScreensAndTheControlsInTheDesktopsLanguage) {
  const std::vector<std::string> shots = {"--frames", "292",          "--shot", "170:code.png",
                                          "--shot",   "290:time.png", "--shot", "292:controls.png",
                                          "--shots-only"};
  const std::vector<std::pair<const char*, Settings>> cases = {
      {"none", {}},
      {"LC_ALL=C", {{"LC_ALL", "C"}}},
      {"LANG=C.UTF-8", {{"LANG", "C.UTF-8"}}},
      {"LANG=ja_JP.UTF-8", {{"LANG", "ja_JP.UTF-8"}}},
      {"LANG=en_US.UTF-8", {{"LANG", "en_US.UTF-8"}}},
  };
  // The games run side by side.
  std::vector<std::future<ReplayGame>> runs;
  for (const auto& c : cases) {
    runs.push_back(std::async(std::launch::async, RunGame, "5", kToTheTimeOfDay, c.second, shots));
  }
  std::vector<RgbaImage> code(cases.size()), time(cases.size()), controls(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const ReplayGame run = runs[i].get();
    dirs.push_back(run.dir);
    ASSERT_EQ(run.status, 0) << cases[i].first << "\n" << run.output;
    ASSERT_TRUE(LoadRgbaImage(run.dir + "/code.png", code[i])) << cases[i].first;
    ASSERT_TRUE(LoadRgbaImage(run.dir + "/time.png", time[i])) << cases[i].first;
    ASSERT_TRUE(LoadRgbaImage(run.dir + "/controls.png", controls[i])) << cases[i].first;
    if (i == 0) continue;
    const std::string& none = dirs[0];
    if (i + 1 < cases.size()) {
      // The original pictures, byte for byte.
      EXPECT_EQ(ReadAll(run.dir + "/code.png"), ReadAll(none + "/code.png")) << cases[i].first;
      EXPECT_EQ(ReadAll(run.dir + "/time.png"), ReadAll(none + "/time.png")) << cases[i].first;
      EXPECT_EQ(ReadAll(run.dir + "/controls.png"), ReadAll(none + "/controls.png"))
          << cases[i].first;
    }
  }
  // English: the instruction lines and the time of day's name are others; the code letter
  // between its arrows is the same.
  const size_t english = cases.size() - 1;
  EXPECT_GT(DifferentPixels(code[english], code[0], 0, 0, 1000, 50), 0);
  EXPECT_EQ(DifferentPixels(code[english], code[0], 0, 200, 1000, 500), 0);
  EXPECT_GT(DifferentPixels(time[english], time[0], 0, 0, 1000, 50), 0);
  EXPECT_GT(DifferentPixels(time[english], time[0], 0, 250, 1000, 350), 0);
  // The panel's rows, where the time-of-day screen is black, in either language.
  EXPECT_GT(BrightPixels(controls[0], 120, 180, 300, 260), 100);
  EXPECT_GT(BrightPixels(controls[english], 120, 180, 300, 260), 100);
  EXPECT_GT(DifferentPixels(controls[english], controls[0], 120, 180, 300, 260), 0);
}

// Up alone drives a race to the finish, and R on its result stores the time (in the ranking and
// in the game's journal) and starts the next race, with a ball field of its own, after the fade.
// Seed 1725944 lays every ball off the middle of the course, so the car needs no steering; with
// no shot, no frame is rasterized.
TEST_F(NewPlayer, FinishesARaceWithUpAloneAndRacesAgainWithR) {
  const std::string seed = "1725944";
  // Code "A"; the time of day one to the right (early morning, not "random", whose draw would
  // come first); the race set up on 247; the finish near 1006; R at 1100; the next race on 1161.
  const std::string keys =
      "1 Enter down\n2 Enter up\n123 Enter down\n124 Enter up\n184 Right down\n185 Right up\n"
      "186 Enter down\n187 Enter up\n247 Up down\n1100 R down\n1101 R up\n";
  auto first = std::async(std::launch::async, RunGame, seed, keys, Settings{},
                          std::vector<std::string>{"--frames", "250", "--shots-only"});
  const ReplayGame run = RunGame(seed, keys, Settings{}, {"--frames", "1170", "--shots-only"});
  const ReplayGame firstRace = first.get();
  dirs = {run.dir, firstRace.dir};
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_EQ(firstRace.status, 0) << firstRace.output;

  TimeRanking stored;
  ASSERT_TRUE(ReadRanking(stored, (run.dir + "/TimeRanking.tr").c_str()));
  ASSERT_EQ(CountEntries(stored), 1) << "the race did not finish";
  EXPECT_GT(stored.rankTime[0], 10.0);
  EXPECT_LT(stored.rankTime[0], 12.0);
  EXPECT_EQ(stored.rankCode[0], 1);
  int journalled = 0;
  for (const StoredTime& t : ReadJournals(run.dir + "/TimeRanking.tr.d")) {
    journalled += t.t == stored.rankTime[0] ? 1 : 0;
  }
  EXPECT_EQ(journalled, 1);

  EXPECT_NE(run.output.find("screen=racesetup frames=2 "), std::string::npos) << run.output;
  const std::string layout = ReadAll(run.dir + "/excd.ex");
  ASSERT_EQ(layout.size(), 3600u);
  EXPECT_NE(layout, ReadAll(firstRace.dir + "/excd.ex"))
      << "the next race has a ball field of its own";
}

}  // namespace
