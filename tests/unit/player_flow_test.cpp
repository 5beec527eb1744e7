// player_flow_test.cpp -- the loop a time-attack player lives in, on the recording kit: a race
// laid again (R) or given up (Backspace in the pause) starts the next one as the first race of a
// run starts; Escape goes back a screen on the code and time-of-day choices; the lines that name
// keys; "random" coming back as "random". Each of these reads only keys the original game did
// not read where it reads them, so the original road's kit calls stay as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "race/race.h"
#include "race_test_helpers.h"
#include "ranking/ranking_journal.h"
#include "recording_kit.h"
#include "test_support.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The road of a first game: Enter on the title at 3 (the gate from 63, the code screen from
// 123), Enter on the code screen at 130 (the time of day from 190), Right three times (evening),
// Enter at 210: the set-up and the first race frame on 271.
constexpr int kFirstRaceFrame = 271;

void PlayToTheRace(RecordingKit& kit) {
  kit.HoldKey(kKeyEnter, 3, 3);
  kit.HoldKey(kKeyEnter, 130, 130);
  for (int f : {196, 198, 200}) kit.HoldKey(kKeyRight, f, f);
  kit.HoldKey(kKeyEnter, 210, 210);
}

// What the player does in the race that is compared, from its first frame: full throttle, a
// touch of steering right, over the start line (chime, clock, beeps).
void DriveTheComparedRace(RecordingKit& kit, int first) {
  kit.HoldKey(kKeyLeftShift, first, first + 170);
  kit.HoldKey(kKeyRight, first + 40, first + 41);
}

constexpr int kComparedFrames = 200;

struct ComparedRace {
  int first = 0;  // the set-up frame
  std::vector<std::vector<std::string>> calls;
};

ComparedRace RecordRace(GameRun& run, int first) {
  ComparedRace race;
  race.first = first;
  EXPECT_TRUE(run.RunToFrame(first + kComparedFrames - 1));
  for (int f = first; f < first + kComparedFrames; ++f) race.calls.push_back(run.kit.Calls(f));
  return race;
}

// A fresh game: the first race of the run, at the evening hour.
ComparedRace FreshRace() {
  GameRun run;
  PlayToTheRace(run.kit);
  DriveTheComparedRace(run.kit, kFirstRaceFrame);
  EXPECT_TRUE(run.RunToFrame(kFirstRaceFrame));
  EXPECT_EQ(run.ctx().screenState, kRace);
  EXPECT_EQ(run.ctx().timeOfDay, kEvening);
  return RecordRace(run, kFirstRaceFrame);
}

TEST(RaceAgain, TheNextRaceIsTheFirstRaceOfARunWhateverTheLastOneLeft) {
  const ComparedRace fresh = FreshRace();
  ASSERT_EQ(fresh.calls.size(), static_cast<size_t>(kComparedFrames));

  struct Case {
    const char* name;
    int rFrame;  // R pressed here
    void (*play)(RecordingKit& kit);
  } cases[] = {
      // Left held with a little throttle, Escape with Left still held, then R: the steering the
      // pause froze once started the next race turned by up to 27 degrees.
      {"steering into the pause", 400,
       [](RecordingKit& kit) {
         kit.HoldKey(kKeyLeftShift, kFirstRaceFrame, kFirstRaceFrame + 20);
         kit.HoldKey(kKeyLeft, kFirstRaceFrame, 399);
         kit.HoldKey(kKeyEscape, 380, 380);
       }},
      // Off the course sideways before the start line, then R on the retirement: the camera
      // had swung round with the car, the engine was loud from the downshifts.
      {"a retirement", 700,
       [](RecordingKit& kit) {
         kit.HoldKey(kKeyLeftShift, kFirstRaceFrame, 600);
         kit.HoldKey(kKeyLeft, kFirstRaceFrame, kFirstRaceFrame + 60);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run;
    RecordingKit& kit = run.kit;
    GameContext& ctx = run.ctx();
    PlayToTheRace(kit);
    c.play(kit);
    kit.HoldKey(kKeyR, c.rFrame, c.rFrame);
    ASSERT_TRUE(run.RunToFrame(c.rFrame - 1));
    ASSERT_EQ(ctx.screenState, kRace);
    // The last race leaves what the first race of a run does not have.
    EXPECT_TRUE(ctx.race.paused == 1 || ctx.race.raceEnded == 1);
    EXPECT_NE(ctx.cameraYaw, 0.0f);
    EXPECT_NE(ctx.race.ballSpin, 0.0);
    if (ctx.race.raceEnded == 0) {
      EXPECT_LT(ctx.race.steerRate, -0.04);
    }
    ASSERT_TRUE(run.RunToFrame(c.rFrame));
    ASSERT_EQ(ctx.raceAgain, 1);

    // The curtain closes over 61 frames; the set-up follows in the next frame, as after the
    // time-of-day screen.
    const int first = c.rFrame + 61;
    DriveTheComparedRace(kit, first);
    ASSERT_TRUE(run.RunToFrame(first - 1));
    EXPECT_EQ(ctx.screenState, kRaceSetup);
    const ComparedRace again = RecordRace(run, first);
    for (int i = 0; i < kComparedFrames; ++i) {
      ASSERT_EQ(again.calls[i], fresh.calls[i]) << "race frame " << i + 1;
    }
    EXPECT_EQ(ctx.race.started, 1) << "the compared race crossed the start line";
  }
}

// The car over the finish line with `clock` on the race clock: the next EndRace finishes.
void PutOverTheFinish(GameRun& run, double clock) {
  GameContext& ctx = run.ctx();
  ctx.screenState = kRace;
  ctx.playerCode = 3;
  RaceState& r = ctx.race;
  r.carPos = MakeVec3(500, 10, 10000.5f);
  r.started = 1;
  r.chimePlayed[0] = 1;
  r.raceClock = clock;
}

// ---- Backspace in the pause ------------------------------------------------------------------

const char kPauseHint[] = "\"Backspace：タイトルへ戻る　　R：もう一度走る\"";

bool DrawsText(const RecordingKit& kit, int frame, const std::string& quoted) {
  for (const std::string& line : kit.Calls(frame, "DrawFormattedText")) {
    if (line.find(quoted) != std::string::npos) return true;
  }
  return false;
}

TEST(GiveUp, BackspaceInThePauseGoesBackToTheTitleAndStoresNothing) {
  GameRun run;
  StartRaceAtFrame1(run);
  RecordingKit& kit = run.kit;
  GameContext& ctx = run.ctx();
  kit.HoldKey(kKeyLeftShift, 1, 30);
  kit.HoldKey(kKeyLeft, 1, 60);
  kit.HoldKey(kKeyBackspace, 20, 20);  // racing: Backspace does nothing, as ever
  kit.HoldKey(kKeyEscape, 50, 75);     // held on through the give-up
  kit.HoldKey(kKeyBackspace, 70, 70);
  kit.HoldKey(kKeyEscape, 90, 90);     // a fresh press on the title ends the game

  ASSERT_TRUE(run.RunToFrame(49));
  EXPECT_EQ(ctx.screenState, kRace);
  for (int f = 1; f <= 49; ++f) EXPECT_FALSE(DrawsText(kit, f, kPauseHint)) << f;
  ASSERT_TRUE(run.RunToFrame(69));
  EXPECT_EQ(ctx.race.paused, 1);
  EXPECT_LT(ctx.race.steerRate, -0.04) << "the pause froze the steering";
  // The pause names its ways out under its image, and fades in with it; Backspace is read
  // with IsAddedKeyDown, never with IsKeyDown.
  EXPECT_THAT(kit.Calls(51), Contains("SetBlendMode 1, 48"));
  EXPECT_TRUE(DrawsText(kit, 51, kPauseHint));
  EXPECT_THAT(kit.Calls(69, "DrawFormattedText"), Contains(HasSubstr("420, 0xffffff, " +
                                                                     I(ctx.assets.meiryo18Font))));
  for (int f = 1; f <= 69; ++f) {
    EXPECT_THAT(kit.Calls(f, "IsKeyDown"), Not(Contains(HasSubstr("IsKeyDown 14 "))));
  }

  ASSERT_TRUE(run.RunToFrame(70));
  EXPECT_EQ(ctx.screenState, kTitle);
  EXPECT_EQ(SoundStarts(kit, 70, ctx.assets.confirmSound), 1);
  EXPECT_EQ(kit.CountCalls(70, "StopSound"), 1);
  EXPECT_EQ(ctx.race.paused, 0);
  EXPECT_EQ(ctx.race.steerRate, 0.0);
  EXPECT_EQ(ctx.cameraYaw, 0.0f);
  EXPECT_EQ(ctx.race.raceClock, 0.0);
  // The title from the next frame, fading in; the Escape still held does not end the game.
  ASSERT_TRUE(run.RunToFrame(89));
  EXPECT_EQ(ctx.screenState, kTitle);
  EXPECT_GT(ctx.fade, 0.8);
  EXPECT_FALSE(kit.ended());
  EXPECT_FALSE(std::filesystem::exists(kRankingFile)) << "nothing stored, not even the file";
  EXPECT_FALSE(std::filesystem::exists(JournalFolder(kRankingFile)));
  EXPECT_FALSE(run.RunToFrame(100));
  EXPECT_EQ(kit.frame(), 90);
}

// On the result Backspace stores and leaves, paused or not, as it always did; the pause's own
// give-up does not store twice or skip the store.
TEST(GiveUp, OnThePausedResultBackspaceStillStoresTheTime) {
  GameRun run;
  GameContext& ctx = run.ctx();
  PutOverTheFinish(run, 42.25);
  ctx.race.paused = 1;
  EndRace(ctx);
  run.kit.HoldKey(kKeyBackspace, 5, 5);
  ASSERT_TRUE(run.RunToFrame(5));
  EXPECT_EQ(ctx.screenState, kTitle);
  EXPECT_EQ(SoundStarts(run.kit, 5, ctx.assets.confirmSound), 1);
  ASSERT_TRUE(run.RunToFrame(40));
  TimeRanking stored;
  ASSERT_TRUE(ReadRanking(stored, kRankingFile));
  EXPECT_EQ(stored.rankTime[0], 42.25);
  EXPECT_EQ(CountEntries(stored), 1);
}

// ---- Escape on the choice screens -----------------------------------------------------------

// The frames of a screen that asked the kit for Escape.
std::vector<int> EscapeReads(const RecordingKit& kit, int from, int to) {
  std::vector<int> frames;
  for (int f = from; f <= to; ++f) {
    for (const std::string& line : kit.Calls(f, "IsKeyDown")) {
      if (line.rfind("IsKeyDown 1 ", 0) == 0) frames.push_back(f);
    }
  }
  return frames;
}

TEST(GoingBack, EscapeOnTheCodeScreenGoesToTheTitleWhichDoesNotQuitOnIt) {
  GameRun run;
  RecordingKit& kit = run.kit;
  GameContext& ctx = run.ctx();
  kit.HoldKey(kKeyEnter, 3, 3);
  kit.HoldKey(kKeyRight, 130, 130);     // "B"
  kit.HoldKey(kKeyEscape, 150, 170);    // back, held on over the title's first frames
  kit.HoldKey(kKeyEnter, 200, 200);     // a new game: the code is asked again
  ASSERT_TRUE(run.RunToFrame(149));
  EXPECT_EQ(ctx.screenState, kCodeSelect);
  // The code screen reads Escape only with IsAddedKeyDown.
  EXPECT_TRUE(EscapeReads(kit, 123, 149).empty());
  ASSERT_TRUE(run.RunToFrame(150));
  EXPECT_EQ(ctx.screenState, kTitle);
  EXPECT_EQ(ctx.fade, 0.0);
  EXPECT_EQ(SoundStarts(kit, 150, ctx.assets.selectSound), 1);
  EXPECT_TRUE(kit.Calls(150, "DrawFormattedText").empty()) << "a black frame, then the title";
  ASSERT_TRUE(run.RunToFrame(199));
  EXPECT_FALSE(kit.ended());
  EXPECT_EQ(ctx.screenState, kTitle);
  EXPECT_FALSE(HasPlayerCode(ctx));
  ASSERT_TRUE(run.RunToFrame(320));
  EXPECT_EQ(ctx.screenState, kCodeSelect);
  EXPECT_EQ(ctx.playerCode, 1) << "the choice opens on \"A\" again";
}

TEST(GoingBack, EscapeOnTheTimeOfDayGoesBackToWhereItCameFrom) {
  // The first game: back to the code screen, which opens on the code chosen and may choose anew.
  {
    GameRun run;
    RecordingKit& kit = run.kit;
    GameContext& ctx = run.ctx();
    kit.HoldKey(kKeyEnter, 3, 3);
    kit.HoldKey(kKeyRight, 130, 130);   // "B"
    kit.HoldKey(kKeyEnter, 131, 131);   // the time of day from 191
    kit.HoldKey(kKeyEscape, 220, 221);
    kit.HoldKey(kKeyEnter, 221, 221);   // the code screen's first frame only arms the keys
    kit.HoldKey(kKeyRight, 230, 230);   // "C"
    kit.HoldKey(kKeyEnter, 240, 240);   // the time of day again from 300
    ASSERT_TRUE(run.RunToFrame(219));
    EXPECT_EQ(ctx.screenState, kTimeSelect);
    EXPECT_STREQ(ctx.playerCodeText, "B");
    EXPECT_TRUE(EscapeReads(kit, 191, 219).empty());
    ASSERT_TRUE(run.RunToFrame(220));
    EXPECT_EQ(ctx.screenState, kCodeSelect);
    EXPECT_FALSE(HasPlayerCode(ctx));
    ASSERT_TRUE(run.RunToFrame(229));
    EXPECT_EQ(ctx.screenState, kCodeSelect) << "Enter on the first frame did not confirm unseen";
    EXPECT_EQ(ctx.playerCode, 2);
    ASSERT_TRUE(run.RunToFrame(300));
    EXPECT_EQ(ctx.screenState, kTimeSelect);
    EXPECT_STREQ(ctx.playerCodeText, "C");
    EXPECT_FALSE(kit.ended());
  }
  // A later game comes from the gate: back to the title. A press during the confirm's fade-out
  // changes nothing.
  {
    GameRun run;
    RecordingKit& kit = run.kit;
    GameContext& ctx = run.ctx();
    std::strcpy(ctx.playerCodeText, "B");
    ctx.playerCode = 2;
    kit.HoldKey(kKeyEnter, 3, 3);        // the time of day from 123
    kit.HoldKey(kKeyEnter, 130, 130);    // its fade-out to 190
    kit.HoldKey(kKeyEscape, 140, 140);
    ASSERT_TRUE(run.RunToFrame(190));
    EXPECT_EQ(ctx.screenState, kRaceSetup);
    GameRun later;
    std::strcpy(later.ctx().playerCodeText, "B");
    later.kit.HoldKey(kKeyEnter, 3, 3);
    later.kit.HoldKey(kKeyEscape, 150, 150);
    ASSERT_TRUE(later.RunToFrame(150));
    EXPECT_EQ(later.ctx().screenState, kTitle);
    EXPECT_STREQ(later.ctx().playerCodeText, "B") << "the code stays: a race was run with it";
    ASSERT_TRUE(later.RunToFrame(170));
    EXPECT_FALSE(later.kit.ended());
  }
}

// ---- The lines that name keys ---------------------------------------------------------------

// The original texts as a catalogue gives them (as the Japanese one does).
GameTexts CatalogueTexts() {
  GameTexts t = Texts();
  t.translated = true;
  return t;
}

int FontMade(const RecordingKit& kit, const std::string& args) {
  for (const std::string& line : kit.Calls(0, "CreateFontToHandle")) {
    if (line.find(args) != std::string::npos) return std::stoi(line.substr(line.rfind(' ') + 1));
  }
  return -1;
}

TEST(KeyHints, OnlyACataloguesTextsMakeTheOutlinedFont) {
  const std::string outlined = "\"Meiryo UI\", 18, 2, 3, -1, 2, 0, -1";
  GameRun original;
  EXPECT_EQ(FontMade(original.kit, outlined), -1);
  EXPECT_EQ(original.ctx().assets.hintFont, -1);
  GameRun catalogue(false);
  catalogue.StartUp(CatalogueTexts());
  EXPECT_EQ(FontMade(catalogue.kit, outlined), catalogue.ctx().assets.hintFont);
  EXPECT_NE(catalogue.ctx().assets.hintFont, -1);
}

TEST(KeyHints, TheTitleNamesF1AndBWithAnOutline) {
  GameRun run(false);
  run.StartUp(CatalogueTexts());
  ASSERT_TRUE(run.RunToFrame(30));
  const std::vector<std::string>& calls = run.kit.Calls(30);
  const std::string hint = "DrawFormattedText 10, 560, 0xffffff, " +
                           I(run.ctx().assets.hintFont) + ", \"F1：操作方法　　B：BGM オン・オフ\"";
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.back(), hint);
  EXPECT_EQ(calls[calls.size() - 2],
            "SetBlendMode 1, " + I(static_cast<int>(255.0 * run.ctx().fade)));
}

TEST(KeyHints, TheRaceNamesTheThrottleForItsFirstSeconds) {
  GameRun run(false);
  run.StartUp(CatalogueTexts());
  StartRaceAtFrame1(run);
  run.kit.HoldKey(kKeyEscape, 100, 100);  // paused from 100 to 130: the hint's clock stands
  run.kit.HoldKey(kKeyEscape, 130, 130);
  const std::string hint = "\"アクセル：左Shift または ↑　　ハンドル：← →\"";
  ASSERT_TRUE(run.RunToFrame(300));
  struct Case {
    int frame;
    bool drawn;
    int strength;
  } cases[] = {{1, true, 255},   {99, true, 255},  {100, true, 255}, {101, false, 0},
               {129, false, 0},  {130, false, 0},  {131, true, 255}, {210, true, 255},
               {211, true, 250}, {241, true, 123}, {269, true, 4},   {270, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(DrawsText(run.kit, c.frame, hint), c.drawn);
    if (c.drawn) {
      EXPECT_THAT(run.kit.Calls(c.frame, "SetBlendMode"),
                  Contains("SetBlendMode 1, " + I(c.strength)));
    }
  }
  // The original race draws no such line.
  GameRun original;
  StartRaceAtFrame1(original);
  ASSERT_TRUE(original.RunToFrame(5));
  EXPECT_FALSE(DrawsText(original.kit, 1, hint));
}

// A finish at place 2 of 2 after a time of 40 s in the file.
void FinishSecond(GameRun& run) {
  TimeRanking stored;
  FillEmptyRanking(stored);
  stored.rankTime[0] = 40.0;
  stored.rankCode[0] = 5;
  ASSERT_TRUE(WriteRanking(stored, kRankingFile));
  PutOverTheFinish(run, 42.43);
  EndRace(run.ctx());
}

TEST(KeyHints, TheResultNamesRAndTheGapIsNotGreen) {
  struct Case {
    const char* name;
    bool catalogue;
    const char* gapColor;
    bool rHint;
    bool escapePauses;  // the original pauses its result (and shows the pause over it)
  } cases[] = {
      {"original", false, "0x00ff00", false, true},
      {"catalogue", true, "0xffbe00", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run(false);
    run.StartUp(c.catalogue ? CatalogueTexts() : Texts());
    FinishSecond(run);
    run.kit.HoldKey(kKeyEscape, 10, 10);
    ASSERT_TRUE(run.RunToFrame(20));
    EXPECT_THAT(run.kit.Calls(5, "DrawFormattedText"),
                Contains(HasSubstr(std::string(c.gapColor) + ", " +
                                   I(run.ctx().assets.meiryo21Font) + ", \"1位まであと -2.43s\"")));
    EXPECT_EQ(DrawsText(run.kit, 5, "\"R：もう一度走る\""), c.rHint);
    if (c.rHint) {
      EXPECT_THAT(run.kit.Calls(5, "DrawFormattedText"),
                  Contains(HasSubstr(", 519, 0xffffff, " + I(run.ctx().assets.hintFont))));
    }
    EXPECT_EQ(run.ctx().race.paused, c.escapePauses ? 1 : 0);
    EXPECT_EQ(run.ctx().race.pauseOverlay > 0.0, c.escapePauses);
  }
}

// ---- "random" --------------------------------------------------------------------------------

TEST(RandomTimeOfDay, ComesBackAsRandomUnderACataloguesTexts) {
  struct Case {
    const char* name;
    bool catalogue;
    TimeOfDay shownNextTime;
  } cases[] = {
      {"original: the hour it drew", false, kMidnight},
      {"catalogue: random again", true, kRandomTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run(false);
    run.StartUp(c.catalogue ? CatalogueTexts() : Texts());
    GameContext& ctx = run.ctx();
    std::strcpy(ctx.playerCodeText, "A");
    ctx.playerCode = 1;
    RecordingKit& kit = run.kit;
    kit.HoldKey(kKeyEnter, 3, 3);      // the time of day from 123, "random" shown
    kit.HoldKey(kKeyEnter, 130, 130);  // the hand-over on 190 draws midnight
    kit.QueueRandom({3});
    ASSERT_TRUE(run.RunToFrame(191));
    ASSERT_EQ(ctx.screenState, kRace);
    EXPECT_EQ(ctx.timeOfDay, kMidnight) << "the race is run at the hour drawn";
    EXPECT_EQ(ctx.timeOfDayRandom, 1);
    ctx.race.carPos = MakeVec3(5.0f, 10.0f, -400.0f);  // off the course: a retirement
    kit.HoldKey(kKeyBackspace, 200, 200);
    kit.HoldKey(kKeyEnter, 210, 210);  // the time of day again from 330
    ASSERT_TRUE(run.RunToFrame(330));
    ASSERT_EQ(ctx.screenState, kTimeSelect);
    EXPECT_EQ(ctx.timeOfDay, c.shownNextTime);
  }
}

// ---- The controls panel over a race ----------------------------------------------------------

TEST(ControlsPanel, HoldsTheRaceQuietWithoutThePauseImage) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.kit.HoldKey(kKeyF1, 10, 10);
  ASSERT_TRUE(run.RunToFrame(60));
  const RaceState& r = run.ctx().race;
  EXPECT_EQ(r.paused, 1);
  EXPECT_EQ(r.pauseOverlay, 0.0);
  EXPECT_GT(r.pauseMute, 0.9);
  EXPECT_FALSE(DrawsText(run.kit, 60, kPauseHint));
}

}  // namespace
