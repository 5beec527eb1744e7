// race_frame_test.cpp -- the order of the steps within one race frame, running and paused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race/race.h"
#include "race_test_helpers.h"
#include "recording_kit.h"

namespace {

// Index of the first call at or after `from` that starts with `head`, or -1.
long Find(const std::vector<std::string>& calls, const std::string& head, long from = 0) {
  for (size_t i = static_cast<size_t>(from); i < calls.size(); ++i) {
    if (calls[i].rfind(head, 0) == 0) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace

TEST(RaceFrameTest, StepsRunInTheirFixedOrder) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.kit.HoldKey(kKeyLeftShift, 2);
  run.RunToFrame(1);
  GameContext& ctx = run.ctx();
  RaceState& r = ctx.race;
  // Crossing the start line in frame 2 and meeting a ball there.
  r.carPos = MakeVec3(500.0f, 10.0f, -0.05f);
  r.balls[0] = BallSlot{500.0f, 20.0f, 20.0f};
  run.RunToFrame(2);
  const auto& calls = run.kit.Calls(2);
  const std::string engine = std::to_string(ctx.assets.engineSound);

  const long sky = Find(calls, "DrawRectangle 0, 0, 1000, 600, ");
  const long volume = Find(calls, "SetSoundVolume ");
  const long pitch = Find(calls, "SetSoundFrequency ");
  const long camera = Find(calls, "SetCameraLookAt ");
  const long throttle = Find(calls, "IsKeyDown 42 ");
  const long shadowPass = Find(calls, "BeginShadowMapPass ");
  const long hit = Find(calls, "StartSound " + std::to_string(ctx.assets.hitSound) + ", 1, 1");
  const long shadowEnd = Find(calls, "EndShadowMapPass");
  const long chime = Find(calls, "StartSound " + std::to_string(ctx.assets.checkSound) + ", 1, 1");
  const long escape = Find(calls, "IsKeyDown 1 ");
  const long pauseImage =
      Find(calls, "DrawImageRotated 500, 300, 1, 0, " + std::to_string(ctx.assets.pauseImage));
  const std::vector<long> order = {sky,   volume,   pitch, camera, throttle, shadowPass,
                                   hit,   shadowEnd, chime, escape, pauseImage};
  for (size_t i = 0; i < order.size(); ++i) {
    ASSERT_GE(order[i], 0) << "step " << i << " missing";
    if (i > 0) {
      EXPECT_LT(order[i - 1], order[i]) << "step " << i << " out of order";
    }
  }
  EXPECT_EQ(calls[volume], "SetSoundVolume 244, " + engine);  // frame 1's coasting level
  EXPECT_EQ(calls.back(), "UseShadowMap 0, -1");  // last of all
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(r.speed, -5.0);
}

TEST(RaceFrameTest, APausedFrameReadsNoDrivingKeysAndKeepsTheCamera) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.kit.HoldKey(kKeyLeftShift, 1);
  run.kit.HoldKey(kKeyEscape, 3, 3);
  run.RunToFrame(4);
  const auto& paused = run.kit.Calls(4);
  EXPECT_EQ(Find(paused, "IsKeyDown 42 "), -1);
  EXPECT_EQ(Find(paused, "IsKeyDown 203 "), -1);
  EXPECT_EQ(Find(paused, "SetCameraLookAt "), -1);
  EXPECT_GE(Find(paused, "SetSoundVolume "), 0);     // the engine output goes on
  EXPECT_GE(Find(paused, "BeginShadowMapPass "), 0);  // and so does the scene
  EXPECT_GE(Find(paused, "IsKeyDown 1 "), 0);
  // Running frames read the throttle, then the left arrow, then (left not held) the right one.
  const auto& running = run.kit.Calls(2);
  const long shift = Find(running, "IsKeyDown 42 ");
  const long left = Find(running, "IsKeyDown 203 ", shift);
  const long right = Find(running, "IsKeyDown 205 ", left);
  EXPECT_GE(shift, 0);
  EXPECT_GT(left, shift);
  EXPECT_GT(right, left);
}

TEST(RaceFrameTest, TheBallTestSeesTheCarWhereTheWallsLeftIt) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  RaceState& r = run.ctx().race;
  // 34.9 from the ball before the wall puts it back to x = 20, 29.9 after.
  r.carPos = MakeVec3(15.0f, 10.0f, 300.0f);
  r.balls[0] = BallSlot{49.9f, 20.0f, 300.0f};
  run.RunToFrame(2);
  EXPECT_EQ(r.carPos.x, 20.0f);
  EXPECT_EQ(r.speed, -5.0);
  EXPECT_EQ(SoundStarts(run.kit, 2, run.ctx().assets.hitSound), 1);
}
