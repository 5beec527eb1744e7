// The whole road of one game in the real game (replay harness, real window, generated data):
// title, gate, code "C", evening, a drive off the course in the start area, the result, the
// title again and Escape.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "test_support.h"
#include "platform/readers/image_file.h"
#include "ranking/ranking.h"

namespace {

namespace fs = std::filesystem;

// Frames: Enter on the title at 1 hands over at 61; the gate hands over at 121 and the code
// screen's first frame only arms the keys; two Right presses pick "C"; Enter at 127 hands over at
// 187; three Right presses pick the evening; Enter at 194 hands over at 254; the race is set up
// and starts at 255. Throttle with a short left turn takes the car off the course before the
// start line (frame 373); Backspace at 425 returns to the title, and Escape at 450 ends the game.
constexpr char kRoadKeys[] =
    "1 Enter down\n2 Enter up\n"
    "123 Right down\n124 Right up\n125 Right down\n126 Right up\n"
    "127 Enter down\n128 Enter up\n"
    "188 Right down\n189 Right up\n190 Right down\n191 Right up\n192 Right down\n193 Right up\n"
    "194 Enter down\n195 Enter up\n"
    "255 LShift down\n255 Left down\n275 Left up\n"
    "425 Backspace down\n426 Backspace up\n"
    "450 Escape down\n";
constexpr int kRaceSetupFrame = 255;

// A working folder with the generated data, less the course model: where no model covers the
// screen the race shows its time-of-day background.
std::string MakeWorkFolder() {
  char templ[] = "/tmp/tesvari-road-XXXXXX";
  const std::string dir = ::mkdtemp(templ);
  fs::create_directory(dir + "/dataQV");
  for (const auto& entry : fs::directory_iterator(std::string(DATA_DIR) + "/dataQV")) {
    if (entry.path().filename() == "stage2.mqo") continue;
    fs::create_symlink(entry.path(), fs::path(dir) / "dataQV" / entry.path().filename());
  }
  std::ofstream(dir + "/keys.txt") << kRoadKeys;
  return dir;
}

ProgramRun RunReplay(const std::string& dir, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {REPLAY_BIN, "--seed", "5", "--frames", "2000", "--keys",
                                   "keys.txt", "--report"};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunProgram(dir, args, {}, std::chrono::seconds(900));
}

struct Rgb {
  int r, g, b;
};

Rgb Pixel(const RgbaImage& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return Rgb{p[0], p[1], p[2]};
}

double MeanBrightness(const RgbaImage& image) {
  double sum = 0;
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    sum += image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2];
  }
  return sum / (image.pixels.size() / 4 * 3);
}

struct PlayedGame {
  std::string dir;
  ProgramRun run;
};

class Road : public ::testing::Test {
 protected:
  // The road played once for the suite, side by side with a second game of the same seed that
  // stops right after its race is set up; the cases look at the two. Only the frames shot are
  // rasterized.
  static void SetUpTestSuite() {
    road = new PlayedGame{MakeWorkFolder(), {}};
    upToTheRace = new PlayedGame{MakeWorkFolder(), {}};
    auto other = std::async(std::launch::async, RunReplay, upToTheRace->dir,
                            std::vector<std::string>{"--frames",
                                                     std::to_string(kRaceSetupFrame + 2),
                                                     "--shots-only"});
    road->run = RunReplay(road->dir, {"--shot", "349:race.png", "--shot", "420:result.png",
                                      "--shot", "445:title.png", "--shots-only"});
    upToTheRace->run = other.get();
  }
  static void TearDownTestSuite() {
    for (PlayedGame* game : {road, upToTheRace}) {
      fs::remove_all(game->dir);
      delete game;
    }
  }
  static inline PlayedGame* road = nullptr;
  static inline PlayedGame* upToTheRace = nullptr;
};

TEST_F(Road, AGameFromTheTitleToARetirementAndBack) {
  const std::string& dir = road->dir;
  const ProgramRun& run = road->run;
  ASSERT_EQ(run.status, 0) << run.out;

  // Every screen of the road, for exactly as long as the flow says; Escape ended the game on
  // frame 450, long before the 2000 frames allowed.
  for (const char* line : {"screen=title frames=85 ", "screen=codegate frames=60 ",
                           "screen=codeselect frames=66 ", "screen=timeselect frames=67 ",
                           "screen=racesetup frames=1 ", "screen=race frames=170 "}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }

  // The ball layout of the race: 100 balls in range, then zeros.
  const std::string layout = ReadAll(dir + "/excd.ex");
  ASSERT_EQ(layout.size(), 3600u);
  for (int i = 0; i < 100; ++i) {
    float ball[3];
    std::memcpy(ball, &layout[12 * i], 12);
    EXPECT_TRUE(ball[0] >= 50 && ball[0] <= 950) << "ball " << i << " x " << ball[0];
    EXPECT_TRUE(ball[1] >= 20 && ball[1] <= 220) << "ball " << i << " size " << ball[1];
    EXPECT_TRUE(ball[2] >= 50 && ball[2] <= 10050) << "ball " << i << " z " << ball[2];
  }
  for (size_t i = 1200; i < layout.size(); ++i) ASSERT_EQ(layout[i], 0) << "byte " << i;

  // The ranking was written on leaving the result, and a retirement stores nothing.
  TimeRanking stored;
  std::memset(&stored, 0x55, sizeof stored);
  ASSERT_TRUE(ReadRanking(stored, (dir + "/TimeRanking.tr").c_str()));
  EXPECT_EQ(CountEntries(stored), 0);
  EXPECT_EQ(stored.rankCode[0], 30);

  RgbaImage race, result, title;
  ASSERT_TRUE(LoadRgbaImage(dir + "/race.png", race));
  ASSERT_TRUE(LoadRgbaImage(dir + "/result.png", result));
  ASSERT_TRUE(LoadRgbaImage(dir + "/title.png", title));
  ASSERT_EQ(race.width, 1000);
  ASSERT_EQ(race.height, 600);

  // The evening sky (100, 50, 0) where nothing is drawn, left of the middle.
  const Rgb sky = Pixel(race, 50, 300);
  EXPECT_EQ(sky.r, 100);
  EXPECT_EQ(sky.g, 50);
  EXPECT_EQ(sky.b, 0);
  // The HUD: the white clock at the top middle.
  int white = 0;
  for (int y = 10; y < 55; ++y) {
    for (int x = 400; x < 600; ++x) {
      const Rgb p = Pixel(race, x, y);
      if (p.r > 230 && p.g > 230 && p.b > 230) ++white;
    }
  }
  EXPECT_GT(white, 200) << "no clock drawn";
  // The result's veil darkens the race; the sky under it is a fifth of its brightness.
  EXPECT_LT(MeanBrightness(result), MeanBrightness(race) * 0.6);
  EXPECT_LT(Pixel(result, 50, 300).r, 40);
}

// The layout is written as the race is set up: the road's game and the game that stopped right
// after its set-up wrote the same one.
TEST_F(Road, TheSameSeedLaysOutTheSameBalls) {
  ASSERT_EQ(road->run.status, 0) << road->run.out;
  ASSERT_EQ(upToTheRace->run.status, 0) << upToTheRace->run.out;
  const std::string a = ReadAll(road->dir + "/excd.ex");
  ASSERT_EQ(a.size(), 3600u);
  EXPECT_EQ(a, ReadAll(upToTheRace->dir + "/excd.ex"));
}

}  // namespace
