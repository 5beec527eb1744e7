// added_keys_test.cpp -- the keys the game added beside the original ones: Up as a throttle, R
// for a race again from the result or the pause, F1 for the controls panel over any screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "race/race.h"
#include "race_test_helpers.h"
#include "ranking/ranking_journal.h"
#include "recording_kit.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr double kTick = 0.016666666666666666;
constexpr int kOurCode = 3;  // "C"

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Up --------------------------------------------------------------------------------------

// A race from the set-up to the finish with one key held as the throttle: a ball in the middle
// of the course met once, a swerve round it, the other balls out of the way on the left.
struct Drive {
  int endFrame = 0;
  double raceClock = 0.0;
  std::vector<std::vector<std::string>> output;
};

Drive DriveToTheFinish(int throttleKey) {
  GameRun run;
  StartRaceAtFrame1(run);
  std::vector<int> randoms = {45000, 0, 145000};  // ball 0: x 500, size 20, z 1500
  for (int i = 1; i < 100; ++i) randoms.insert(randoms.end(), {i * 400, i * 20, i * 10000});
  run.kit.QueueRandom(randoms);
  run.kit.HoldKey(throttleKey, 1, 2000);
  run.kit.HoldKey(kKeyRight, 300, 305);
  run.kit.HoldKey(kKeyLeft, 340, 345);
  Drive out;
  const RaceState& r = run.ctx().race;
  while (r.raceEnded == 0 && run.kit.frame() < 2000) run.RunFrames(1);
  out.endFrame = r.raceEnded == 1 ? run.kit.frame() : 0;
  out.raceClock = r.raceClock;
  for (int f = 1; f <= run.kit.frame(); ++f) out.output.push_back(run.kit.Output(f));
  EXPECT_GT(r.carPos.z, 10000.0f) << "a finish, not a crash";
  return out;
}

TEST(UpArrow, DrivesAWholeRaceToTheSameFinishAsLeftShift) {
  const Drive shift = DriveToTheFinish(kKeyLeftShift);
  const Drive up = DriveToTheFinish(kKeyUp);
  ASSERT_GT(shift.endFrame, 0);
  EXPECT_EQ(up.endFrame, shift.endFrame);
  EXPECT_EQ(up.raceClock, shift.raceClock);
  ASSERT_EQ(up.output.size(), shift.output.size());
  for (size_t f = 0; f < up.output.size(); ++f) {
    ASSERT_EQ(up.output[f], shift.output[f]) << "frame " << f + 1;
  }
}

// ---- R ---------------------------------------------------------------------------------------

// Player "C" has just finished in 42.25 s, at the time of day given; another player's 50 s is in
// the file.
void FinishRace(GameRun& run, TimeOfDay timeOfDay, int timeOfDayRandom) {
  TimeRanking stored;
  FillEmptyRanking(stored);
  stored.rankTime[0] = 50.0;
  stored.rankCode[0] = 5;
  ASSERT_TRUE(WriteRanking(stored, kRankingFile));
  GameContext& ctx = run.ctx();
  ctx.screenState = kRace;
  ctx.timeOfDay = timeOfDay;
  ctx.timeOfDayRandom = timeOfDayRandom;
  ctx.playerCode = kOurCode;
  std::strcpy(ctx.playerCodeText, "C");
  RaceState& r = ctx.race;
  r.ballCount = 100;
  r.carPos = MakeVec3(500, 10, 10000.5f);
  r.heading = -1.570796326794895;
  r.started = 1;
  r.chimePlayed[0] = 1;
  r.raceClock = 42.25;
  EndRace(ctx);
}

int EntriesOf(const TimeRanking& r, double t) {
  int n = 0;
  for (int i = 0; i < kRankPlaces; ++i) n += r.rankTime[i] == t ? 1 : 0;
  return n;
}

// The time in the file and in the journal beside it, each once.
void ExpectStoredOnce(double t) {
  TimeRanking file;
  ASSERT_TRUE(ReadRanking(file, kRankingFile));
  EXPECT_EQ(EntriesOf(file, t), 1);
  EXPECT_EQ(file.rankTime[0], t);
  EXPECT_EQ(file.rankCode[0], kOurCode);
  EXPECT_EQ(file.rankTime[1], 50.0);
  int journalled = 0;
  for (const StoredTime& s : ReadJournals(JournalFolder(kRankingFile))) {
    journalled += s.t == t && s.code == kOurCode ? 1 : 0;
  }
  EXPECT_EQ(journalled, 1);
}

// The set-up of the next race in a frame: three draws per ball, then the layout in "excd.ex".
void ExpectNewLayout(GameRun& run, int frame) {
  EXPECT_EQ(run.kit.CountCalls(frame, "RandomUpTo"), 300);
  const std::string layout = FileBytes(kBallLayoutFile);
  ASSERT_EQ(layout.size(), 3600u);
  float first[3];
  std::memcpy(first, layout.data(), sizeof first);
  EXPECT_EQ(first[0], 60.0f);   // x from RandomUpTo(90000) -> 1000
  EXPECT_EQ(first[1], 40.0f);   // size from 2000
  EXPECT_EQ(first[2], 550.0f);  // z from 50000
  const RaceState& r = run.ctx().race;
  EXPECT_EQ(r.carPos.z, -500.0f);
  EXPECT_EQ(r.raceEnded, 0);
  EXPECT_EQ(r.raceClock, 0.0);
  EXPECT_EQ(run.ctx().screenState, kRace);
  EXPECT_EQ(SoundStarts(run.kit, frame, run.ctx().assets.engineSound), 1);
}

TEST(RaceAgain, OnTheResultStoresOnceThenSetsUpTheNextRaceAfterTheFade) {
  struct Case {
    const char* name;
    TimeOfDay timeOfDay;
    int random;
    std::vector<int> draws;  // the draw of "random", then the three draws of the first ball
    TimeOfDay nextTimeOfDay;
  } cases[] = {
      {"evening stays evening", kEvening, 0, {1000, 2000, 50000}, kEvening},
      {"random is drawn anew", kDaytime, 1, {3, 1000, 2000, 50000}, kMidnight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run;
    FinishRace(run, c.timeOfDay, c.random);
    RecordingKit& kit = run.kit;
    GameContext& ctx = run.ctx();
    kit.HoldKey(kKeyR, 3, 100);       // held long: one press acts once
    kit.HoldKey(kKeyEscape, 80, 80);  // the next race paused with R still held: not given up
    ASSERT_TRUE(run.RunToFrame(3));
    EXPECT_EQ(SoundStarts(kit, 3, ctx.assets.confirmSound), 1);
    ExpectStoredOnce(42.25);
    EXPECT_EQ(ctx.screenState, kRace);

    // The race fades out under a black curtain over the usual second.
    ASSERT_TRUE(run.RunToFrame(62));
    EXPECT_THAT(kit.Calls(3, "SetBlendMode"), Contains("SetBlendMode 1, 5"));
    EXPECT_THAT(kit.Calls(4, "SetBlendMode"), Contains("SetBlendMode 1, 10"));
    EXPECT_EQ(ctx.screenState, kRace);
    EXPECT_EQ(kit.CountCalls(62, "StopSound"), 0);

    kit.QueueRandom(c.draws);
    ASSERT_TRUE(run.RunToFrame(63));  // the 61st frame: the hand-over, all black
    EXPECT_EQ(ctx.screenState, kRaceSetup);
    EXPECT_THAT(kit.Calls(63, "SetBlendMode"), Contains("SetBlendMode 1, 255"));
    EXPECT_EQ(kit.CountCalls(63, "StopSound"), 1);
    EXPECT_EQ(kit.CountCalls(63, "RandomUpTo"), c.random);
    EXPECT_EQ(ctx.timeOfDay, c.nextTimeOfDay);
    EXPECT_EQ(kit.CountCalls(63, "SetDefaultLightEnabled"), c.random);

    ASSERT_TRUE(run.RunToFrame(64));  // set-up and the first race frame
    ExpectNewLayout(run, 64);
    EXPECT_EQ(ctx.playerCode, kOurCode);
    EXPECT_STREQ(ctx.playerCodeText, "C");
    EXPECT_EQ(ctx.timeOfDay, c.nextTimeOfDay);

    ASSERT_TRUE(run.RunToFrame(101));
    EXPECT_EQ(ctx.race.paused, 1);
    EXPECT_EQ(ctx.screenState, kRace);
    EXPECT_EQ(ctx.raceAgain, 0);
    EXPECT_EQ(kit.CountCalls(101, "StopSound"), 0);
    ExpectStoredOnce(42.25);
  }
}

TEST(RaceAgain, InThePauseGivesTheRaceUpAndStoresNothing) {
  GameRun run;
  StartRaceAtFrame1(run);
  RecordingKit& kit = run.kit;
  GameContext& ctx = run.ctx();
  kit.HoldKey(kKeyLeftShift, 1, 15);
  kit.HoldKey(kKeyR, 5, 5);  // racing: R does nothing
  kit.HoldKey(kKeyEscape, 10, 10);
  kit.HoldKey(kKeyR, 20, 20);
  ASSERT_TRUE(run.RunToFrame(19));
  EXPECT_EQ(ctx.raceAgain, 0);
  EXPECT_EQ(ctx.race.paused, 1);
  const double clock = ctx.race.raceClock;
  const Vec3 car = ctx.race.carPos;

  ASSERT_TRUE(run.RunToFrame(20));
  EXPECT_EQ(SoundStarts(kit, 20, ctx.assets.confirmSound), 1);
  ASSERT_TRUE(run.RunToFrame(79));
  // The given-up race stands still under the curtain.
  EXPECT_EQ(ctx.race.raceClock, clock);
  EXPECT_EQ(ctx.race.carPos.z, car.z);
  kit.QueueRandom({1000, 2000, 50000});
  ASSERT_TRUE(run.RunToFrame(81));
  ExpectNewLayout(run, 81);
  EXPECT_EQ(ctx.race.paused, 0);
  EXPECT_FALSE(std::filesystem::exists(kRankingFile)) << "nothing stored, not even the file";
  EXPECT_FALSE(std::filesystem::exists(JournalFolder(kRankingFile)));
}

// ---- F1 --------------------------------------------------------------------------------------

bool PanelDrawn(const RecordingKit& kit, int frame) {
  const std::vector<std::string>& calls = kit.Calls(frame);
  for (size_t i = 0; i + 1 < calls.size(); ++i) {
    if (calls[i] == "SetBlendMode 1, 216" &&
        calls[i + 1] == "DrawRectangle 100, 90, 900, 510, 0x000000, 1") {
      return true;
    }
  }
  return false;
}

TEST(ControlsPanel, F1InARacePausesTheClockAndF1AgainResumesAtTheSameCount) {
  GameRun run;
  StartRaceAtFrame1(run);
  RecordingKit& kit = run.kit;
  RaceState& r = run.ctx().race;
  ASSERT_TRUE(run.RunToFrame(1));
  r.carPos = MakeVec3(500, 10, -5);  // just before the start line
  kit.HoldKey(kKeyLeftShift, 2, 400);
  kit.HoldKey(kKeyF1, 100, 110);  // held: it opens the panel once
  kit.HoldKey(kKeyF1, 150, 150);
  ASSERT_TRUE(run.RunToFrame(99));
  ASSERT_EQ(r.started, 1);
  EXPECT_FALSE(PanelDrawn(kit, 99));
  ASSERT_TRUE(run.RunToFrame(100));
  const double clock = r.raceClock;
  const float z = r.carPos.z;
  EXPECT_TRUE(PanelDrawn(kit, 100));
  ASSERT_TRUE(run.RunToFrame(150));
  EXPECT_TRUE(PanelDrawn(kit, 149));
  EXPECT_FALSE(PanelDrawn(kit, 150));
  EXPECT_EQ(r.raceClock, clock) << "the clock stood while the panel was up";
  EXPECT_EQ(r.carPos.z, z);
  EXPECT_EQ(r.paused, 0);
  ASSERT_TRUE(run.RunToFrame(151));
  EXPECT_EQ(r.raceClock, clock + kTick);
  EXPECT_GT(r.carPos.z, z);
}

TEST(ControlsPanel, EscapeClosesThePanelAndNothingElse) {
  // On the title: the Escape that closes the panel does not end the game; a later one does.
  {
    GameRun run;
    run.kit.HoldKey(kKeyF1, 5, 5);
    run.kit.HoldKey(kKeyEscape, 10, 20);
    run.kit.HoldKey(kKeyEscape, 40);
    ASSERT_TRUE(run.RunToFrame(39));
    EXPECT_TRUE(PanelDrawn(run.kit, 9));
    EXPECT_FALSE(PanelDrawn(run.kit, 10));
    EXPECT_FALSE(run.RunToFrame(50));
    EXPECT_EQ(run.kit.frame(), 40);
  }
  // In a race the panel's own pause is undone and Escape does not pause; a race the player had
  // paused stays paused when the panel closes.
  {
    GameRun run;
    StartRaceAtFrame1(run);
    run.kit.HoldKey(kKeyF1, 10, 10);
    run.kit.HoldKey(kKeyEscape, 20, 25);
    run.kit.HoldKey(kKeyEscape, 40, 40);
    run.kit.HoldKey(kKeyF1, 50, 50);
    run.kit.HoldKey(kKeyF1, 60, 60);
    RaceState& r = run.ctx().race;
    ASSERT_TRUE(run.RunToFrame(19));
    EXPECT_EQ(r.paused, 1);
    ASSERT_TRUE(run.RunToFrame(30));
    EXPECT_EQ(r.paused, 0);
    ASSERT_TRUE(run.RunToFrame(40));
    EXPECT_EQ(r.paused, 1) << "a fresh Escape pauses as ever";
    ASSERT_TRUE(run.RunToFrame(70));
    EXPECT_EQ(r.paused, 1);
  }
}

TEST(ControlsPanel, HoldsTheScreensKeysBackWhileUp) {
  GameRun run;
  run.kit.HoldKey(kKeyF1, 2, 2);
  run.kit.HoldKey(kKeyEnter, 5, 5);
  run.kit.HoldKey(kKeyB, 6, 6);
  ASSERT_TRUE(run.RunToFrame(80));
  EXPECT_EQ(run.ctx().screenState, kTitle);
  EXPECT_EQ(run.ctx().musicOn, 1);
  // While it is up the screens ask the kit for no key at all.
  EXPECT_THAT(run.kit.Calls(5, "IsKeyDown"), ElementsAre("IsKeyDown 1 -> 0"));
  EXPECT_THAT(run.kit.AddedKeyReads(5), ElementsAre("IsAddedKeyDown 59 -> 0"));
  EXPECT_THAT(run.kit.Calls(5, "DrawFormattedText"), Contains(HasSubstr("\"操作方法\"")));
}

}  // namespace
