// race_setup_test.cpp -- the one-frame race set-up: the ball layout and its file, the engine loop,
// the start position, and the first race frame in the same pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "race/race.h"
#include "race_test_helpers.h"
#include "recording_kit.h"

namespace {

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

float FloatLE(const unsigned char* p) {
  const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                             static_cast<std::uint32_t>(p[2]) << 16 |
                             static_cast<std::uint32_t>(p[3]) << 24;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Draws for ball i, in the order x, size, z; balls 0 and 1 sit at the extremes.
std::vector<int> ScriptedDraws() {
  std::vector<int> v = {0, 0, 0, 90000, 20000, 1000000, 12345, 10001, 123456};
  for (int i = 3; i < 100; ++i) v.insert(v.end(), {i * 777, i * 199, i * 9973});
  return v;
}

}  // namespace

TEST(RaceSetupTest, LaysOutTheBallsFromThreeDrawsEachAndWritesTheLayoutFile) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.kit.QueueRandom(ScriptedDraws());
  run.RunToFrame(1);
  const RaceState& r = run.ctx().race;

  // Three draws per ball, in order x, size, z, with the course length giving the z range.
  const auto draws = run.kit.Calls(1, "RandomUpTo");
  ASSERT_EQ(draws.size(), 300u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(draws[3 * i].rfind("RandomUpTo 90000 ->", 0), 0u) << i;
    EXPECT_EQ(draws[3 * i + 1].rfind("RandomUpTo 20000 ->", 0), 0u) << i;
    EXPECT_EQ(draws[3 * i + 2].rfind("RandomUpTo 1000000 ->", 0), 0u) << i;
  }

  struct Row {
    int ball;
    float x, size, z;
  };
  const Row rows[] = {
      {0, 50.0f, 20.0f, 50.0f},         // the lowest draws
      {1, 950.0f, 220.0f, 10050.0f},    // the highest: beyond the finish line
      {2, 173.45f, 120.01f, 1284.56f},  // hundredths
      {99, 819.23f, 217.01f, 9923.27f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("ball " + std::to_string(row.ball));
    EXPECT_EQ(r.balls[row.ball].x, row.x);
    EXPECT_EQ(r.balls[row.ball].size, row.size);
    EXPECT_EQ(r.balls[row.ball].z, row.z);
  }

  // The file: 300 records of three little-endian floats, the unused 200 all zero.
  const auto bytes = ReadBytes(run.Path("excd.ex"));
  ASSERT_EQ(bytes.size(), 3600u);
  for (int i = 0; i < 100; ++i) {
    const unsigned char* rec = bytes.data() + 12 * i;
    EXPECT_EQ(FloatLE(rec), r.balls[i].x) << i;
    EXPECT_EQ(FloatLE(rec + 4), r.balls[i].size) << i;
    EXPECT_EQ(FloatLE(rec + 8), r.balls[i].z) << i;
  }
  for (const Row& row : rows) {
    const unsigned char* rec = bytes.data() + 12 * row.ball;
    EXPECT_EQ(FloatLE(rec), row.x);
    EXPECT_EQ(FloatLE(rec + 4), row.size);
    EXPECT_EQ(FloatLE(rec + 8), row.z);
  }
  for (size_t i = 1200; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  // The bytes as they stand for ball 1: 950 = 0x446d8000, 220 = 0x435c0000, 10050 = 0x461d0800.
  const unsigned char ball1[12] = {0x00, 0x80, 0x6d, 0x44, 0x00, 0x00,
                                   0x5c, 0x43, 0x00, 0x08, 0x1d, 0x46};
  EXPECT_EQ(std::memcmp(bytes.data() + 12, ball1, 12), 0);
}

TEST(RaceSetupTest, StartsTheEngineAndPlacesTheCarThenRunsTheFirstRaceFrame) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  GameContext& ctx = run.ctx();
  EXPECT_EQ(ctx.screenState, kRace);
  const std::string engineLoop = "StartSound " + std::to_string(ctx.assets.engineSound) + ", 3, 1";
  const auto& calls = run.kit.Calls(1);
  const auto loop = std::find(calls.begin(), calls.end(), engineLoop);
  ASSERT_NE(loop, calls.end());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), engineLoop), 1);
  // The layout is drawn before the engine starts; the race frame's engine output follows it.
  const auto lastDraw = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& l) {
    return l.rfind("RandomUpTo", 0) == 0;
  });
  EXPECT_LE(std::distance(calls.begin(), lastDraw.base()), std::distance(calls.begin(), loop));
  const auto volume = std::find_if(calls.begin(), calls.end(), [](const std::string& l) {
    return l.rfind("SetSoundVolume", 0) == 0;
  });
  EXPECT_GT(std::distance(calls.begin(), volume), std::distance(calls.begin(), loop));

  // The start position, facing down the course; the race frame has set the ride height.
  const RaceState& r = ctx.race;
  EXPECT_EQ(r.carPos.x, 500.0f);
  EXPECT_EQ(r.carPos.y, 10.0f);
  EXPECT_EQ(r.carPos.z, -500.0f);
  EXPECT_EQ(r.heading, -1.570796326794895);
  EXPECT_EQ(r.gear, 1);
  EXPECT_EQ(r.started, 0);

  // The set-up runs once: the next frames are race frames with no new layout.
  run.RunToFrame(3);
  EXPECT_EQ(run.kit.CountCalls(2, "RandomUpTo"), 0);
  EXPECT_EQ(run.kit.CountCalls(3, "RandomUpTo"), 0);
  EXPECT_EQ(SoundStartsSoFar(run.kit, ctx.assets.engineSound), 1);
}

TEST(RaceSetupTest, EveryRaceReplacesTheLayoutFileWhole) {
  GameRun run(false);
  {
    std::ofstream old(run.Path("excd.ex"), std::ios::binary);
    old << std::string(5000, '\x7f');
  }
  run.StartUp();
  StartRaceAtFrame1(run);
  run.kit.QueueRandom({90000, 20000, 1000000});  // ball 0 at the far corner, the rest at 0
  run.RunToFrame(1);
  auto bytes = ReadBytes(run.Path("excd.ex"));
  ASSERT_EQ(bytes.size(), 3600u);
  EXPECT_EQ(FloatLE(bytes.data()), 950.0f);
  EXPECT_EQ(FloatLE(bytes.data() + 12), 50.0f);
  for (size_t i = 1200; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;

  // A second set-up lays a fresh field and writes it again.
  run.ctx().screenState = kRaceSetup;
  run.kit.QueueRandom({100, 200, 300});
  run.RunToFrame(2);
  bytes = ReadBytes(run.Path("excd.ex"));
  ASSERT_EQ(bytes.size(), 3600u);
  EXPECT_EQ(FloatLE(bytes.data()), 51.0f);
  EXPECT_EQ(FloatLE(bytes.data() + 4), 22.0f);
  EXPECT_EQ(FloatLE(bytes.data() + 8), 53.0f);
  EXPECT_EQ(run.ctx().race.carPos.z, -500.0f);
}

TEST(RaceSetupTest, ARaceStartsNormallyWhenTheLayoutFileCannotBeWritten) {
  GameRun run;
  std::filesystem::create_directory(run.Path("excd.ex"));
  StartRaceAtFrame1(run);
  run.kit.QueueRandom({12345, 10001, 123456});
  run.RunToFrame(3);
  GameContext& ctx = run.ctx();
  EXPECT_TRUE(std::filesystem::is_directory(run.Path("excd.ex")));
  EXPECT_EQ(ctx.screenState, kRace);
  EXPECT_EQ(ctx.race.balls[0].x, 173.45f);
  EXPECT_EQ(ctx.race.balls[0].size, 120.01f);
  EXPECT_EQ(ctx.race.balls[0].z, 1284.56f);
  EXPECT_EQ(ctx.race.carPos.z, -500.0f);
  EXPECT_EQ(SoundStarts(run.kit, 1, ctx.assets.engineSound), 1);
  EXPECT_EQ(run.kit.CountCalls(3, "SetSoundVolume"), 1);  // the race frames run on
}

TEST(RaceSetupTest, ADamagedBallCountStaysWithinTheTable) {
  struct Row {
    int count, draws;
  };
  const Row rows[] = {{1000, 900}, {-4, 0}, {3, 9}};
  for (const Row& row : rows) {
    SCOPED_TRACE("count " + std::to_string(row.count));
    GameRun run;
    run.ctx().race.ballCount = row.count;
    StartRaceAtFrame1(run);
    run.RunToFrame(2);
    EXPECT_EQ(run.kit.CountCalls(1, "RandomUpTo"), row.draws);
    EXPECT_EQ(ReadBytes(run.Path("excd.ex")).size(), 3600u);
    EXPECT_EQ(run.ctx().screenState, kRace);
  }
}

TEST(RaceSetupTest, KeepsWhatCarriesOverFromTheLastRace) {
  GameRun run;
  RaceState& r = run.ctx().race;
  // Left by the last race: a steering rate still dying away, a loud engine, a gear, the spin.
  r.steerRate = 0.01;
  r.engineLevel = 2.0;
  r.gear = r.prevGear = 3;
  r.ballSpin = 4.0;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  EXPECT_DOUBLE_EQ(r.steerRate, 0.009);                   // damped once by the first frame
  EXPECT_DOUBLE_EQ(r.heading, -1.570796326794895 + 0.009);  // and still turning the car
  EXPECT_DOUBLE_EQ(r.engineLevel, (2.0 + 1.0 + 0.06666666666666667) * 0.9);  // 3 -> 1 burst
  EXPECT_DOUBLE_EQ(r.ballSpin, 4.0 + 0.08726646259971639);
  // The engine output of the first frame still carries the last race's level.
  EXPECT_EQ(run.kit.Calls(1, "SetSoundVolume").at(0),
            "SetSoundVolume 510, " + std::to_string(run.ctx().assets.engineSound));
}
