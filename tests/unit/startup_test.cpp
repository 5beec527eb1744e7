// Start-up and the loop head: the kit calls in their order, the tables, the ranking read, the
// ways the loop ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/fade.h"
#include "game/texts.h"
#include "kit/sjis.h"
#include "recording_kit.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Each load's handle lands in the asset it is for: the expected calls name the fields.
TEST(StartUp, CallsTheKitInTheGamesOrderAndKeepsEachHandle) {
  // Constructing GameRun with no argument also performs the start-up, so the handles can be read
  // at once; tests that must prepare something first pass false and call StartUp themselves.
  GameRun run;
  const Assets& a = run.ctx().assets;
  auto N = [](int handle) { return std::to_string(handle); };
  // The handles are read back from the asset fields after start-up, so if two loads stored their
  // results in each other's fields, both of their lines would differ from the recorded calls.
  const std::vector<std::string> expected = {
      "SetScreenMode 1000, 600, 32, 60",
      "SetLogOutputEnabled 0",
      "SetWindowTitle \"Tesvari ~KESTIL~\u30001.7\"",
      "SetWindowIcon 101",
      "SetAntiAliasing 4, 2",
      "ChangeWindowMode 1",
      "InitLibrary -> 0",
      "SetDrawTarget -2",
      "LoadImage \"dataQV/pause.png\", 0 -> " + N(a.pauseImage),
      "SetScreenScalingFilter 0",
      "LoadImage \"dataQV/title2.png\", 0 -> " + N(a.titleImage),
      "LoadImage \"dataQV/enter.png\", 0 -> " + N(a.enterImage),
      "LoadImage \"dataQV/bret.png\", 0 -> " + N(a.bretImage),
      "LoadImage \"dataQV/l.png\", 0 -> " + N(a.lImage),
      "LoadImage \"dataQV/c.png\", 0 -> " + N(a.cImage),
      "LoadModel \"dataQV/stage2.mqo\" -> " + N(a.stageModel),
      "LoadModel \"dataQV/eneball.mqo\" -> " + N(a.ballModel),
      "LoadModel \"dataQV/car.mqo\" -> " + N(a.carModel),
      "LoadImage \"dataQV/s.png\", 0 -> " + N(a.sImage),
      "CreateFontToHandle \"Meiryo UI\", 21, 5, 3, -1, -1, 0, -1 -> " + N(a.meiryo21Font),
      "CreateFontToHandle \"Consolas\", 150, 5, 3, -1, 3, 1, -1 -> " + N(a.consolas150Font),
      "SetMouseCursorVisible 0",
      "CreateShadowMap 1024, 1024 -> " + N(a.shadowMap),
      "SetShadowArea " + N(a.shadowMap) + ", (-1000, -1, -1000), (1000, 300, 1000)",
      "CreateFontToHandle \"Meiryo UI\", 30, 5, 3, -1, -1, 0, -1 -> " + N(a.meiryo30Font),
      "CreateFontToHandle \"Meiryo UI\", 50, 5, 3, -1, -1, 0, -1 -> " + N(a.meiryo50Font),
      "CreateFontToHandle \"Meiryo UI\", 18, 2, 3, -1, -1, 0, -1 -> " + N(a.meiryo18Font),
      "CreateFontToHandle \"Century Gothic\", 40, 5, 3, -1, 2, 1, -1 -> " + N(a.centuryGothic40Font),
      "LoadSound \"dataQV/hazard.wav\", 3, -1 -> " + N(a.musicSound),
      "LoadSound \"dataQV/eng5.wav\", 3, -1 -> " + N(a.engineSound),
      "LoadSound \"dataQV/hit.wav\", 3, -1 -> " + N(a.hitSound),
      "LoadSound \"dataQV/openjp.wav\", 3, -1 -> " + N(a.confirmSound),
      "LoadSound \"dataQV/inp.wav\", 3, -1 -> " + N(a.selectSound),
      "LoadSound \"dataQV/engstart.wav\", 3, -1 -> " + N(a.engineStartSound),
      "LoadImage \"dataQV/handle.png\", 0 -> " + N(a.wheelImage),
      "LoadSound \"dataQV/check.wav\", 3, -1 -> " + N(a.checkSound),
      "LoadSound \"dataQV/clear.wav\", 3, -1 -> " + N(a.clearSound),
      "LoadImage \"dataQV/ready.png\", 0 -> " + N(a.readyImage),
      "LoadImage \"dataQV/go.png\", 0 -> " + N(a.goImage),
      "LoadImage \"dataQV/col.png\", 0 -> " + N(a.colImage),
      "LoadImage \"dataQV/1g.png\", 0 -> " + N(a.gearImages[1]),
      "LoadImage \"dataQV/2g.png\", 0 -> " + N(a.gearImages[2]),
      "LoadImage \"dataQV/3g.png\", 0 -> " + N(a.gearImages[3]),
      "GetSoundFrequency " + N(a.engineSound) + " -> 44100",
      "StartSound " + N(a.musicSound) + ", 3, 1",
      "CreateSpotLight (320, 1000, 600), (0, -1, 0), 1.5707964, 0.7853982, 2000, 0, 0.002, 0 -> " + N(a.spotLight),
      "LoadSound \"dataQV/s.wav\", 3, -1 -> " + N(a.tickSound),
      "CreateFontToHandle \"Consolas\", 12, 2, 3, -1, 2, 1, -1 -> " + N(a.consolas12Font),
      "SetDefaultLightEnabled 1",
      "SetDefaultLightDiffuse (0.7, 0.7, 0.7, 0)",
      "SetDefaultLightSpecular (0.7, 0.7, 0.7, 0)",
      "SetDefaultLightAmbient (0.7, 0.7, 0.7, 0)",
      "SetDefaultLightDirection (0.57357645, -1, 0.81915206)",
      "SetShadowLightDirection " + N(a.shadowMap) + ", (0.57357645, -1, 0.81915206)",
      "SetLightEnabled " + N(a.spotLight) + ", 0",
  };
  // Calls(0) holds what was recorded before the first PresentFrame. The match is exact in order
  // and length, so an added, dropped or moved kit call fails here and needs the list above updated
  // with it.
  EXPECT_THAT(run.kit.Calls(0), ElementsAreArray(expected));
  // Every load gave a handle of its own, and the gear slots without an image hold 0.
  std::set<int> handles;
  // The comparison above would still pass if two loads returned the same number, so uniqueness is
  // checked separately.
  for (const std::string& call : run.kit.Calls(0)) {
    const size_t arrow = call.find(" -> ");
    // rfind with position 0 is a starts-with test. It keeps out lines such as "InitLibrary -> 0"
    // and "GetSoundFrequency ... -> 44100", whose results are not handles. The + 4 skips the four
    // characters of " -> ", leaving just the number for stoi.
    if (call.rfind("Load", 0) == 0 || call.rfind("Create", 0) == 0) {
      EXPECT_TRUE(handles.insert(std::stoi(call.substr(arrow + 4))).second) << call;
    }
  }
  // 14 images, 3 models, 9 sounds, 7 fonts, the shadow map and the spot light make 35; a new asset
  // changes this count as well as the list.
  EXPECT_EQ(handles.size(), 35u);
  // -1 is what a failed load leaves in its field, as the missing-data test below shows.
  EXPECT_FALSE(handles.count(-1));
  EXPECT_EQ(a.gearImages[0], 0);
  EXPECT_EQ(a.gearImages[4], 0);
}

// A run begins on the title, with no player code chosen and thirty empty places. The other
// start values are checked by what they do: the screen's size by SetScreenMode above, the fade
// from black and the music switched on by the title's first frames (Title.*), the course's
// length, the speed law and the engine's rate by the drives (DrivingTest.*), the hundred balls by
// the race set-up (RaceSetupTest.*).
TEST(StartUp, BeginsARunOnTheTitleWithNoCodeAndThirtyEmptyPlaces) {
  GameRun run;
  const GameContext& ctx = run.ctx();
  EXPECT_EQ(ctx.screenState, kTitle);
  EXPECT_FALSE(HasPlayerCode(ctx));
  EXPECT_STREQ(ctx.playerCodeText, "");
  EXPECT_EQ(CountEntries(ctx.ranking), 0);
  for (int i = 0; i < kRankPlaces; ++i) {
    // An empty place is a pair of values: the time 99999.0 and the code 30, which lies outside the
    // letter codes 1 (A) to 26 (Z).
    EXPECT_EQ(ctx.ranking.rankTime[i], 99999.0) << "place " << i + 1;
    EXPECT_EQ(ctx.ranking.rankCode[i], 30) << "place " << i + 1;
  }
}

TEST(StartUp, FillsTheTextTablesAsShiftJisBytes) {
  GameRun run;
  const GameContext& ctx = run.ctx();
  EXPECT_STREQ(ctx.codeNames[0], "--");
  EXPECT_STREQ(ctx.codeNames[1], "A");
  EXPECT_STREQ(ctx.codeNames[26], "Z");
  // A code name is one letter and its terminator; index 0 is the "--" shown for no letter.
  EXPECT_EQ(ctx.codeNames[2][1], '\0');

  // The time names, byte for byte in code page 932, each in its ten zero-filled bytes.
  const char expected[6][10] = {
      "\x83\x89\x83\x93\x83\x5f\x83\x80",  // ランダム
      "\x91\x81\x92\xa9",                  // 早朝
      "\x92\x8b",                          // 昼
      "\x97\x5b\x95\xfb",                  // 夕方
      "\x90\x5e\x96\xe9\x92\x86",          // 真夜中
      "\x96\xbe\x82\xaf\x95\xfb",          // 明け方
  };
  for (int i = 0; i < 6; ++i) {
    // memcmp covers all ten bytes, so the zero fill is checked too, where a string compare would
    // stop at the first zero. The first name takes 8 bytes and leaves 2 zeros; the third takes 2
    // and leaves 8.
    EXPECT_EQ(std::memcmp(ctx.timeNames[i], expected[i], 10), 0) << "time name " << i;
  }
  for (int i = 6; i < 10; ++i) {
    for (int b = 0; b < 10; ++b) EXPECT_EQ(ctx.timeNames[i][b], '\0');
  }
}

TEST(StartUp, ReadsTheRankingFileBeforeTheFirstFrame) {
  // Start-up is held back because the ranking file has to be on disk before it runs.
  GameRun run(false);
  TimeRanking stored;
  FillEmptyRanking(stored);
  stored.rankTime[0] = 42.5;
  stored.rankCode[0] = 7;
  // A failed write stops the test here, so that it isn't mistaken for a fault in reading.
  ASSERT_TRUE(WriteRanking(stored, run.Path("TimeRanking.tr").c_str()));
  run.StartUp();
  EXPECT_EQ(run.ctx().ranking.rankTime[0], 42.5);
  EXPECT_EQ(run.ctx().ranking.rankCode[0], 7);
  // The second place was stored empty and must come back so, which shows that the first entry's
  // values stay in their own place.
  EXPECT_EQ(run.ctx().ranking.rankTime[1], 99999.0);
}

TEST(StartUp, MissingDataLeavesInvalidHandlesAndTheGameRuns) {
  GameRun run(false);
  // The pattern has to be set before StartUp. It matches the image, model and sound paths; the
  // fonts, shadow map and light are created without a path.
  run.kit.FailLoadsMatching("dataQV/");
  run.StartUp();
  EXPECT_EQ(run.ctx().assets.carModel, -1);
  EXPECT_EQ(run.ctx().assets.engineSound, -1);
  // With a loaded engine sound, GetSoundFrequency answers 44100; here the handle is -1 and the
  // stored rate is -1 too.
  EXPECT_EQ(run.ctx().race.engineBaseFreq, -1.0);
  run.kit.HoldKey(kKeyEscape, 20);
  // RunToFrame returns false when the game ends before the requested frame.
  EXPECT_FALSE(run.RunToFrame(100));
  EXPECT_EQ(run.kit.frame(), 20) << "Escape on the title still ends the game";
}

TEST(Texts, AreCodePage932BytesOfTheGamesWords) {
  const GameTexts& t = Texts();
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, \x40
  // would swallow the 1 of "1.7".
  EXPECT_EQ(t.windowTitle, "Tesvari ~KESTIL~\x81\x40" "1.7");
  // The closing percent sign is the full-width one, two bytes that printf does not read as the
  // start of a directive.
  EXPECT_EQ(t.clearPercent, "CLEAR:%.2f\x81\x93");
  EXPECT_EQ(t.arrowChoice, "\x81\xa9 %s \x81\xa8");
  EXPECT_EQ(t.retired, "\x83\x8a\x83\x5e\x83\x43\x83\x41");                     // リタイア
  EXPECT_EQ(t.resultTime, "\x83\x5e\x83\x43\x83\x80\x81\x46%.2f\x95\x62");      // タイム：%.2f秒
  EXPECT_EQ(t.placeOfCount, "%d\x88\xca/%d\x88\xca\x92\x86");                   // %d位/%d位中
  EXPECT_EQ(t.outOfRanking, "\x83\x89\x83\x93\x83\x4e\x8a\x4f");                // ランク外
  // Every format keeps its printf directives intact.
  EXPECT_NE(t.bestTime.find("YOURCODE:%s "), std::string::npos);
  EXPECT_NE(t.bestTime.find("%.2f"), std::string::npos);
  EXPECT_NE(t.gapToLast.find("30"), std::string::npos);
  // The accented letter becomes a single question mark, and its neighbours are kept.
  EXPECT_EQ(Utf8ToCp932("A\u00e9B"), "A?B") << "no code page 932 form";
}

// ---- The loop head ----

TEST(FrameLoop, EachFrameBeginsWithPresentMessagesClearAndNoBlending) {
  GameRun run;
  run.RunToFrame(2);
  const std::vector<std::string>& calls = run.kit.Calls(2);
  // Stops the test before begin() + 4 could step past the end of a shorter list.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 4),
              ElementsAre("PresentFrame -> 0", "ProcessWindowMessages -> 0", "ClearFrame -> 0",
                          "SetBlendMode 0, 0"));
}

TEST(FrameLoop, ClosingTheWindowEndsTheLoopAtTheNextLoopHead) {
  GameRun run;
  run.kit.CloseWindowAtFrame(5);
  EXPECT_FALSE(run.RunToFrame(50));
  EXPECT_EQ(run.kit.frame(), 5);
  // The whole frame is matched: the message result of 1 leads straight to EndLibrary, with no
  // ClearFrame or drawing in between. PresentFrame still appears because it comes before the
  // messages are processed.
  EXPECT_THAT(run.kit.Calls(5),
              ElementsAre("PresentFrame -> 0", "ProcessWindowMessages -> 1", "EndLibrary"));
  EXPECT_TRUE(run.kit.ended());
}

TEST(FrameLoop, ClosingDuringARaceWritesNothing) {
  GameRun run;
  // Setting the state directly skips the title and menus, so the window closes at frame 30 with
  // the race flow already entered.
  run.ctx().screenState = kRaceSetup;
  run.kit.CloseWindowAtFrame(30);
  EXPECT_FALSE(run.RunToFrame(100));
  // Opening a file that does not exist leaves the stream not good, so false here means that
  // neither start-up nor the closing created a ranking file.
  EXPECT_FALSE(std::ifstream(run.Path("TimeRanking.tr")).good());
}

}  // namespace
