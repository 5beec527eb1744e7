// race_ball_field_test.cpp -- the balls during the race: placement and drawing in both passes,
// the spin, and the collision test with its reach, precision and repeats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race/race.h"
#include "race/race_steps.h"
#include "race_test_helpers.h"
#include "recording_kit.h"

namespace {

// The calls one step makes, taken from the end of the current frame's log.
template <typename Step>
std::vector<std::string> CallsOf(GameRun& run, Step step) {
  const int frame = run.kit.frame();
  const size_t before = run.kit.Calls(frame).size();
  step();
  const auto& calls = run.kit.Calls(frame);
  return std::vector<std::string>(calls.begin() + before, calls.end());
}

// A field of the given balls only, with the car standing at (x, 10, z).
void Field(GameRun& run, std::vector<BallSlot> balls, float carX, float carZ) {
  RaceState& r = run.ctx().race;
  for (size_t i = 0; i < balls.size(); ++i) r.balls[i] = balls[i];
  r.ballCount = static_cast<int>(balls.size());
  r.carPos = MakeVec3(carX, 10.0f, carZ);
  r.speed = 3.0;
  r.hitFlash = 0.0;
}

}  // namespace

TEST(BallFieldTest, EachBallIsScaledPlacedTurnedAndDrawnInOrder) {
  GameRun run;
  const int ball = run.ctx().assets.ballModel;
  const std::string b = std::to_string(ball);
  Field(run, {{100.0f, 20.5f, 700.0f}, {950.0f, 220.0f, 10050.0f}, {60.25f, 33.3f, 55.5f}}, 500.0f,
        -500.0f);
  run.ctx().race.ballSpin = 1.0;
  const auto calls = CallsOf(run, [&] { DrawBalls(run.ctx()); });
  const std::vector<std::string> expected = {
      "SetModelScale " + b + ", (20.5, 20.5, 20.5)",
      "SetModelPosition " + b + ", (100, 10.25, 700)",
      "SetModelRotation " + b + ", (0, 1, 0)",
      "DrawModel " + b,
      "SetModelScale " + b + ", (220, 220, 220)",
      "SetModelPosition " + b + ", (950, 110, 10050)",
      "SetModelRotation " + b + ", (0, 1, 0)",
      "DrawModel " + b,
      "SetModelScale " + b + ", (33.3, 33.3, 33.3)",
      "SetModelPosition " + b + ", (60.25, " + RecordingKit::Numf(33.3f / 2.0f) + ", 55.5)",
      "SetModelRotation " + b + ", (0, 1, 0)",
      "DrawModel " + b,
  };
  EXPECT_EQ(calls, expected);
  // With no ball in reach, the hit test adds nothing.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(CallsOf(run, [&] { BallHitTest(run.ctx(), i); }).empty());
}

TEST(BallFieldTest, EveryRaceFrameDrawsTheHundredBallsInBothPassesWithTheCommonSpin) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.kit.HoldKey(kKeyEscape, 3, 3);  // paused from the end of frame 3
  run.RunToFrame(6);
  const std::string b = std::to_string(run.ctx().assets.ballModel);
  double spin = 0.0;
  for (int f = 1; f <= 6; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    spin += 0.08726646259971639;  // five degrees every frame, paused or not
    EXPECT_EQ(run.kit.CountCalls(f, "DrawModel " + b), 200);
    const auto turns = run.kit.Calls(f, "SetModelRotation");
    int ballTurns = 0;
    for (const std::string& t : turns) {
      if (t.rfind("SetModelRotation " + b + ",", 0) != 0) continue;
      ++ballTurns;
      EXPECT_EQ(t, "SetModelRotation " + b + ", (0, " + RecordingKit::Numf(static_cast<float>(spin)) + ", 0)");
    }
    EXPECT_EQ(ballTurns, 200);
  }
  EXPECT_EQ(run.ctx().race.paused, 1);
  EXPECT_EQ(run.ctx().race.ballSpin, spin);
}

TEST(BallFieldTest, TheCarIsHitOnlyWithinTheBallsReach) {
  struct Row {
    const char* name;
    BallSlot ball;
    bool hit;
  };
  // The car stands at (500, 10, 100): a ball of size 20 has its centre level with it.
  const Row rows[] = {
      {"size 20, 29.9 ahead", {500.0f, 20.0f, 129.9f}, true},
      {"size 20, 30 ahead", {500.0f, 20.0f, 130.0f}, false},
      {"size 20, 29.9 behind", {500.0f, 20.0f, 70.1f}, true},
      {"size 20, 29.9 to the side", {529.9f, 20.0f, 100.0f}, true},
      {"size 20, 30 to the side", {470.0f, 20.0f, 100.0f}, false},
      {"size 20, diagonal 21.2 and 21.2", {521.2f, 20.0f, 121.2f}, true},  // 29.98 away
      {"size 20, diagonal 21.3 and 21.3", {521.3f, 20.0f, 121.3f}, false},  // 30.12 away
      {"size 20, on the car", {500.0f, 20.0f, 100.0f}, true},
      // Radius 110, centre 100 above the car: the horizontal gap must stay below about 83.07.
      {"size 220, 83 to the side", {583.0f, 220.0f, 100.0f}, true},
      {"size 220, 83.1 to the side", {583.1f, 220.0f, 100.0f}, false},
      {"size 220, 83 ahead", {500.0f, 220.0f, 183.0f}, true},
      {"size 220, 83.1 ahead", {500.0f, 220.0f, 183.1f}, false},
      // The reach is a float: 30.0299988 here, where double precision would give 30.0299997
      // and count a distance of 30.02999878 as a hit.
      {"size 20.06, reach rounded as a float", {500.0f, 20.06f, 130.0299835205078f}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GameRun run;
    Field(run, {row.ball}, 500.0f, 100.0f);
    const auto calls = CallsOf(run, [&] { BallHitTest(run.ctx(), 0); });
    const RaceState& r = run.ctx().race;
    const std::string hitSound = "StartSound " + std::to_string(run.ctx().assets.hitSound) + ", 1, 1";
    EXPECT_EQ(calls, row.hit ? std::vector<std::string>{hitSound} : std::vector<std::string>{});
    EXPECT_EQ(r.speed, row.hit ? -5.0 : 3.0);
    EXPECT_EQ(r.hitFlash, row.hit ? 255.0 : 0.0);
  }
}

TEST(BallFieldTest, OnlyTheShadowPassTestsForHits) {
  GameRun run;
  Field(run, {{500.0f, 20.0f, 100.0f}}, 500.0f, 100.0f);
  DrawBalls(run.ctx());
  EXPECT_EQ(run.ctx().race.speed, 3.0);
  EXPECT_EQ(run.ctx().race.hitFlash, 0.0);
  EXPECT_EQ(SoundStarts(run.kit, 0, run.ctx().assets.hitSound), 0);
}

TEST(BallFieldTest, TwoBallsHitInOneFrameGiveOneStateAndTwoSounds) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  Field(run,
        {{490.0f, 20.0f, 120.0f}, {300.0f, 50.0f, 400.0f}, {510.0f, 30.0f, 115.0f}},
        500.0f, 100.0f);
  run.ctx().race.speed = 0.0;
  run.RunToFrame(2);
  const RaceState& r = run.ctx().race;
  EXPECT_EQ(r.speed, -5.0);
  EXPECT_EQ(SoundStarts(run.kit, 2, run.ctx().assets.hitSound), 2);
  // Each hit sound follows the shadow-map draw of the ball that was touched: the first and
  // the third ball, before the car goes into the map.
  const std::string ballDraw = "DrawModel " + std::to_string(run.ctx().assets.ballModel);
  const std::string hitSound = "StartSound " + std::to_string(run.ctx().assets.hitSound) + ", 1, 1";
  std::vector<std::string> shadowPass;
  bool inPass = false;
  for (const std::string& call : run.kit.Calls(2)) {
    if (call.rfind("BeginShadowMapPass", 0) == 0) inPass = true;
    if (call.rfind("EndShadowMapPass", 0) == 0) inPass = false;
    if (inPass && (call == ballDraw || call == hitSound)) shadowPass.push_back(call);
  }
  EXPECT_EQ(shadowPass, (std::vector<std::string>{ballDraw, hitSound, ballDraw, ballDraw, hitSound}));
  // Thrown back, the car stays in reach of both for one more frame, of the bigger ball for two
  // more, and is then clear of them.
  run.RunToFrame(12);
  const int hits[] = {2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  for (int f = 2; f <= 12; ++f)
    EXPECT_EQ(SoundStarts(run.kit, f, run.ctx().assets.hitSound), hits[f - 2]) << "frame " << f;
  EXPECT_LT(r.carPos.z, 60.0f);
}

TEST(BallFieldTest, TheTestUsesThePositionAfterThisFramesMovement) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  // 31.85 ahead before moving; after coasting 1.9 the gap is 29.95, inside the reach of 30.
  Field(run, {{500.0f, 20.0f, 131.85f}}, 500.0f, 100.0f);
  run.ctx().race.speed = 2.0;
  run.RunToFrame(2);
  EXPECT_EQ(run.ctx().race.speed, -5.0);
  EXPECT_EQ(SoundStarts(run.kit, 2, run.ctx().assets.hitSound), 1);
}

TEST(BallFieldTest, AHitRepeatsOnEveryPausedFrameAndAfterTheEnd) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  Field(run, {{500.0f, 20.0f, 110.0f}}, 500.0f, 100.0f);
  RaceState& r = run.ctx().race;
  r.paused = 1;
  run.RunToFrame(6);
  for (int f = 2; f <= 6; ++f) EXPECT_EQ(SoundStarts(run.kit, f, run.ctx().assets.hitSound), 1) << f;
  EXPECT_EQ(r.speed, -5.0);
  EXPECT_EQ(r.carPos.z, 100.0f);  // standing still inside the reach

  // After the end the test still runs: the ball throws the rolling car back again.
  r.paused = 0;
  r.raceEnded = 1;
  r.chimePlayed[1] = 1;
  r.carPos = MakeVec3(500.0f, 10.0f, 60.0f);
  r.speed = 10.0;
  run.RunToFrame(7);  // 10 x 0.9 = 9: to z = 69, 41 short of the ball
  EXPECT_EQ(r.speed, 9.0);
  run.RunToFrame(8);  // 8.1 more: 32.9 short, still out of reach
  EXPECT_EQ(SoundStarts(run.kit, 8, run.ctx().assets.hitSound), 0);
  run.RunToFrame(9);  // 7.29 more: 25.61 short, a hit
  EXPECT_EQ(r.speed, -5.0);
  EXPECT_EQ(SoundStarts(run.kit, 9, run.ctx().assets.hitSound), 1);
}

TEST(BallFieldTest, ADamagedCountNeverDrawsPastTheTable) {
  struct Row {
    int count, draws;
  };
  for (const Row& row : {Row{100000, 300}, Row{-1, 0}, Row{0, 0}}) {
    SCOPED_TRACE(row.count);
    GameRun run;
    run.ctx().race.ballCount = row.count;
    const auto calls = CallsOf(run, [&] { DrawBalls(run.ctx()); });
    EXPECT_EQ(std::count(calls.begin(), calls.end(),
                         "DrawModel " + std::to_string(run.ctx().assets.ballModel)),
              row.draws);
  }
}
