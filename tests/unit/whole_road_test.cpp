// The whole road of two games through the recording kit: title, gate, code, time of day,
// set-up, a race to the finish, the result, and the title again with the new time on the board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_kit.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// The frame on which the screen first runs, from a log of whole frames.
int FirstFrameWith(const RecordingKit& kit, int from, const std::string& call) {
  for (int f = from; f <= kit.frame(); ++f) {
    for (const std::string& line : kit.Calls(f)) {
      if (line.find(call) != std::string::npos) return f;
    }
  }
  return -1;
}

TEST(WholeRoad, ARaceToTheFinishPutsItsTimeOnTheBoard) {
  GameRun run;
  RecordingKit& kit = run.kit;
  GameContext& ctx = run.ctx();
  // Balls from the scripted randoms: all at x 50, off the car's line down the middle.
  kit.HoldKey(kKeyEnter, 3, 3);          // the title's Enter: hand-over on frame 63
  kit.HoldKey(kKeyRight, 130, 130);      // gate ends on frame 123: "A" -> "B"
  kit.HoldKey(kKeyEnter, 140, 140);      // code "B": hand-over on frame 200
  kit.HoldKey(kKeyRight, 210, 210);      // time of day: random -> early morning
  kit.HoldKey(kKeyEnter, 220, 220);      // hand-over on frame 280; set-up and race on 281
  kit.HoldKey(kKeyLeftShift, 281, 1400);  // full throttle, straight down the course

  ASSERT_TRUE(run.RunToFrame(62));
  EXPECT_EQ(ctx.screenState, kTitle);
  ASSERT_TRUE(run.RunToFrame(63));
  EXPECT_EQ(ctx.screenState, kCodeGate);
  ASSERT_TRUE(run.RunToFrame(123));
  EXPECT_EQ(ctx.screenState, kCodeSelect);
  ASSERT_TRUE(run.RunToFrame(200));
  EXPECT_EQ(ctx.screenState, kTimeSelect);
  EXPECT_STREQ(ctx.playerCodeText, "B");
  ASSERT_TRUE(run.RunToFrame(281));
  EXPECT_EQ(ctx.screenState, kRace);
  EXPECT_EQ(ctx.timeOfDay, 1);
  EXPECT_THAT(kit.Calls(280, "SetDefaultLightDiffuse"),
              Contains("SetDefaultLightDiffuse (1, 0.8, 1, 0)"));
  EXPECT_EQ(kit.CountCalls(281, "StartSound"), 1) << "the engine loop";

  // Drive until the race has ended, then leave the result with Backspace.
  int end = -1;
  for (int f = 282; f < 1400 && end < 0; ++f) {
    ASSERT_TRUE(run.RunToFrame(f));
    if (ctx.race.raceEnded == 1) end = f;
  }
  ASSERT_GT(end, 0) << "the car never reached the finish";
  EXPECT_GT(ctx.race.carPos.z, 10000.0f);
  const double time = ctx.race.raceClock;
  EXPECT_GT(time, 5.0);
  // The clock counted every frame from the one after the start line to the crossing.
  const int firstCounted = FirstFrameWith(kit, 281, "StartSound " +
                                          std::to_string(ctx.assets.checkSound)) + 1;
  EXPECT_NEAR(time, (end - firstCounted) / 60.0, 1e-9);

  ASSERT_TRUE(run.RunToFrame(end + 1));  // the result's first frame: the placing
  EXPECT_THAT(kit.Calls(end + 1, "DrawFormattedText"),
              Contains(HasSubstr("\"1位/1位中\"")));
  kit.HoldKey(kKeyBackspace, end + 30, end + 30);
  ASSERT_TRUE(run.RunToFrame(end + 30));
  EXPECT_EQ(ctx.screenState, kTitle);
  EXPECT_THAT(kit.Calls(end + 30, "StopSound"),
              Contains("StopSound " + std::to_string(ctx.assets.engineSound)));

  // The title's board shows the new time with code "B", and the own average is the same.
  ASSERT_TRUE(run.RunToFrame(end + 31));
  char line[64];
  std::snprintf(line, sizeof line, "\"No.01  B %.2fs\"", time);
  EXPECT_THAT(kit.Calls(end + 31, "DrawFormattedText"), Contains(HasSubstr(line)));
  std::snprintf(line, sizeof line, "\"あなたの平均：B：%.2fs\"", time);
  EXPECT_THAT(kit.Calls(end + 31, "DrawFormattedText"), Contains(HasSubstr(line)));

  TimeRanking stored;
  FillEmptyRanking(stored);
  ASSERT_TRUE(ReadRanking(stored, run.Path("TimeRanking.tr").c_str()));
  EXPECT_EQ(stored.rankTime[0], time);
  EXPECT_EQ(stored.rankCode[0], 2);
  EXPECT_EQ(CountEntries(stored), 1);

  // The second game of the run skips the code: title, gate, then the time of day at once.
  kit.HoldKey(kKeyEnter, end + 100, end + 100);
  ASSERT_TRUE(run.RunToFrame(end + 220));
  EXPECT_EQ(ctx.screenState, kTimeSelect);
  EXPECT_STREQ(ctx.playerCodeText, "B");
  EXPECT_EQ(ctx.timeOfDay, 1) << "the screen opens at the last preset";
}

}  // namespace
