// The black gate after the title and the player-code screen, played on the recording kit:
// the gate's 60 black frames and its two routes, the arming frame, the latched arrows, the
// confirm that fixes the code, and the same-frame hand-overs between them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/fade.h"
#include "recording_kit.h"
#include "test_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Enter pressed on the title at frame 2: the title hands over at 62, the gate at 122, where the
// next screen runs its first frame.
constexpr int kTitleEnter = 2;
constexpr int kTitleHandOver = 62;
constexpr int kFirstCodeFrame = 122;

const char kHelp[] =
    "マイコードセレクト (フォルダが共有化されているパソコンと対戦する際はかぶらないように"
    "してください。)";

// What the code screen draws at the given fade, with the letter measured as width w.
std::vector<std::string> CodeScreen(const GameContext& ctx, double fade, const std::string& letter,
                                    int w) {
  const int big = ctx.assets.consolas150Font;
  const std::string shown = "← " + letter + " →";
  return {"SetBlendMode 2, " + I(static_cast<int>(fade * 255.0)),
          "MeasureFormattedText " + I(big) + ", \"" + shown + "\" -> " + I(w),
          Text(500 - w / 2, 270, big, shown), Text(10, 10, ctx.assets.meiryo18Font, kHelp)};
}

// The select sounds of the run, as the frames they were started in.
std::vector<int> SelectSoundFrames(GameRun& run, int upToFrame) {
  std::vector<int> frames;
  const std::string sound = "StartSound " + I(run.ctx().assets.selectSound) + ", 1, 1";
  for (int f = 0; f <= upToFrame; ++f) {
    for (const std::string& call : run.kit.Calls(f, "StartSound")) {
      if (call == sound) frames.push_back(f);
    }
  }
  return frames;
}

TEST(CodeGate, SixtyBlackFramesThenTheCodeScreenFadesInWithA) {
  GameRun run;
  run.kit.HoldKey(kKeyEnter, kTitleEnter, kTitleEnter);
  run.kit.SetTextWidth("← A →", 333);  // odd: centred by integer halving, x = 500 - 166
  run.RunToFrame(kTitleHandOver);
  EXPECT_EQ(run.ctx().screenState, kCodeGate);
  EXPECT_EQ(run.ctx().fadeFrames, 1);  // the gate counted in the title's last frame

  for (int frame = kTitleHandOver + 1; frame < kFirstCodeFrame; ++frame) {
    run.RunToFrame(frame);
    ASSERT_THAT(run.kit.Calls(frame), ElementsAreArray(kLoopHead)) << "frame " << frame;
    EXPECT_EQ(run.ctx().fadeFrames, frame - kTitleHandOver + 1);
    EXPECT_EQ(run.ctx().confirmPending, 1);
  }
  EXPECT_NEAR(run.ctx().fade, -0.02 * 60, 1e-12);

  // The gate's 61st count hands over, and the code screen's first frame follows at once: no key
  // read yet, drawn at fade 0.
  run.RunToFrame(kFirstCodeFrame);
  const GameContext& ctx = run.ctx();
  EXPECT_THAT(run.kit.Output(kFirstCodeFrame),
              ElementsAreArray(Concat(kLoopHead, CodeScreen(ctx, 0.0, "A", 333))));
  EXPECT_EQ(ctx.screenState, kCodeSelect);
  EXPECT_EQ(ctx.playerCode, 1);
  EXPECT_EQ(ctx.confirmPending, 0);
  EXPECT_EQ(ctx.fadeFrames, 0);
  EXPECT_EQ(ctx.codeKeysArmed, 1);
  EXPECT_EQ(ctx.playerCodeText[0], '\0');

  // Then it fades in: 0.1, 0.19, 0.271 ...
  const double fades[] = {0.09999999999999999, 0.19, 0.271, 0.3439};
  for (int k = 0; k < 4; ++k) {
    run.RunToFrame(kFirstCodeFrame + 1 + k);
    EXPECT_THAT(run.kit.Output(kFirstCodeFrame + 1 + k),
                ElementsAreArray(Concat(kLoopHead, CodeScreen(ctx, fades[k], "A", 333))))
        << "fade step " << k + 1;
  }
}

TEST(CodeGate, GoesStraightToTheTimeOfDayOnceACodeIsChosen) {
  GameRun run;
  run.ctx().playerCode = 3;
  std::snprintf(run.ctx().playerCodeText, sizeof run.ctx().playerCodeText, "C");
  run.kit.HoldKey(kKeyEnter, kTitleEnter, kTitleEnter);
  run.RunToFrame(kFirstCodeFrame - 1);
  EXPECT_THAT(run.kit.Calls(kFirstCodeFrame - 1), ElementsAreArray(kLoopHead));
  run.RunToFrame(kFirstCodeFrame);
  const GameContext& ctx = run.ctx();
  const int font = ctx.assets.meiryo50Font;
  EXPECT_THAT(run.kit.Output(kFirstCodeFrame),
              ElementsAreArray(Concat(
                  kLoopHead,
                  {"SetBlendMode 2, 0", "MeasureFormattedText " + I(font) + ", \"← ランダム →\" -> 140",
                   Text(430, 270, font, "← ランダム →"),
                   Text(10, 10, ctx.assets.meiryo18Font,
                        "タイムセレクト（なにを選択してもいいです。光や影が変わります。）")})));
  EXPECT_EQ(ctx.screenState, kTimeSelect);
  EXPECT_EQ(ctx.playerCode, 3);  // the code stays as it was chosen
  EXPECT_STREQ(ctx.playerCodeText, "C");
}

// Enter held from the title on: the gate ignores it, the code screen's first frame only arms the
// keys, the second confirms "A"; 61 frames later the code is fixed and the time screen runs its
// first frame in the same pass.
TEST(CodeSelect, EnterHeldThroughTheGateConfirmsAOnTheSecondFrame) {
  GameRun run;
  run.kit.HoldKey(kKeyEnter, kTitleEnter, 130);
  run.RunToFrame(kFirstCodeFrame + 1);
  const GameContext& ctx = run.ctx();
  const Assets& a = ctx.assets;
  EXPECT_TRUE(run.kit.Calls(kFirstCodeFrame, "StartSound").empty());
  EXPECT_THAT(run.kit.Output(kFirstCodeFrame + 1),
              ElementsAreArray(Concat(Concat(kLoopHead, CodeScreen(ctx, 0.1, "A", 70)),
                                      {"StartSound " + I(a.confirmSound) + ", 1, 1"})));
  EXPECT_EQ(ctx.confirmPending, 1);

  const int handOver = kFirstCodeFrame + 1 + 60;
  run.RunToFrame(handOver - 1);
  EXPECT_EQ(ctx.screenState, kCodeSelect);
  EXPECT_EQ(ctx.fadeFrames, 60);
  EXPECT_EQ(ctx.playerCodeText[0], '\0');
  run.RunToFrame(handOver);
  EXPECT_EQ(ctx.screenState, kTimeSelect);
  EXPECT_STREQ(ctx.playerCodeText, "A");
  EXPECT_EQ(ctx.playerCode, 1);
  EXPECT_EQ(ctx.confirmPending, 0);
  EXPECT_EQ(ctx.fadeFrames, 0);
  // Both screens drew in the hand-over frame: the code screen at a clamped-away fade, then the
  // time screen at fade 0.
  const auto texts = run.kit.Calls(handOver, "DrawFormattedText");
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], Text(465, 270, a.consolas150Font, "← A →"));
  EXPECT_EQ(texts[2], Text(430, 270, a.meiryo50Font, "← ランダム →"));
  EXPECT_THAT(run.kit.Calls(handOver, "SetBlendMode"),
              ElementsAre("SetBlendMode 0, 0",
                          "SetBlendMode 2, " + I(static_cast<int>((0.1 - 0.02 * 60) * 255.0)),
                          "SetBlendMode 2, 0"));
  // Only the two confirms of title and code screen, no select sound.
  EXPECT_THAT(run.kit.AllCalls("StartSound"),
              ElementsAre("frame 0: StartSound " + I(a.musicSound) + ", 3, 1",
                          "frame 2: StartSound " + I(a.confirmSound) + ", 1, 1",
                          "frame 2: StartSound " + I(a.engineStartSound) + ", 1, 1",
                          "frame 123: StartSound " + I(a.confirmSound) + ", 1, 1"));
}

TEST(CodeSelect, ArrowHeldThroughTheGateMovesOnceOnTheSecondFrame) {
  GameRun run;
  run.kit.HoldKey(kKeyEnter, kTitleEnter, kTitleEnter);
  run.kit.HoldKey(kKeyRight, 30, 200);
  run.RunToFrame(kFirstCodeFrame);
  EXPECT_EQ(run.ctx().playerCode, 1);
  EXPECT_FALSE(run.ctx().rightKeyLatch.held());  // unarmed: the latch is cleared
  run.RunToFrame(kFirstCodeFrame + 1);
  const GameContext& ctx = run.ctx();
  EXPECT_THAT(run.kit.Output(kFirstCodeFrame + 1),
              ElementsAreArray(Concat(Concat(kLoopHead, {"StartSound " + I(ctx.assets.selectSound) + ", 1, 1"}),
                                      CodeScreen(ctx, 0.1, "B", 70))));
  run.RunToFrame(200);
  EXPECT_EQ(ctx.playerCode, 2);
  EXPECT_TRUE(ctx.rightKeyLatch.held());
  EXPECT_THAT(SelectSoundFrames(run, 200), ElementsAre(kFirstCodeFrame + 1));
}

struct Press {
  int key, from, to;
};

struct ArrowCase {
  const char* what;
  int startCode;  // playerCode set on the second code frame, before any key acts
  std::vector<Press> presses;  // frames counted from the first code frame
  int code;
  std::vector<int> soundFrames;  // counted from the first code frame
};

TEST(CodeSelect, ArrowsStepOncePerPressWithoutWrapping) {
  std::vector<Press> sweep;
  for (int k = 0; k < 30; ++k) sweep.push_back({kKeyRight, 2 + 2 * k, 2 + 2 * k});
  std::vector<int> sweepSounds;
  for (int k = 0; k < 25; ++k) sweepSounds.push_back(2 + 2 * k);

  const std::vector<ArrowCase> cases = {
      {"Left on A", 1, {{kKeyLeft, 2, 10}}, 1, {}},
      {"Right held", 1, {{kKeyRight, 2, 40}}, 2, {2}},
      {"Right, released, Right", 1, {{kKeyRight, 2, 3}, {kKeyRight, 6, 9}}, 3, {2, 6}},
      {"Right then Left", 1, {{kKeyRight, 2, 2}, {kKeyLeft, 4, 4}}, 1, {2, 4}},
      {"Both new on A", 1, {{kKeyLeft, 3, 3}, {kKeyRight, 3, 3}}, 2, {3}},
      {"Both new on M", 13, {{kKeyLeft, 3, 5}, {kKeyRight, 3, 5}}, 13, {3, 3}},
      {"Right on Z", 26, {{kKeyRight, 2, 2}, {kKeyRight, 4, 4}}, 26, {}},
      {"Right thirty times", 1, sweep, 26, sweepSounds},
  };
  for (const ArrowCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run;
    run.kit.HoldKey(kKeyEnter, kTitleEnter, kTitleEnter);
    for (const Press& p : c.presses) {
      run.kit.HoldKey(p.key, kFirstCodeFrame + p.from, kFirstCodeFrame + p.to);
    }
    run.RunToFrame(kFirstCodeFrame);
    run.ctx().playerCode = c.startCode;
    run.RunToFrame(kFirstCodeFrame + 80);
    EXPECT_EQ(run.ctx().playerCode, c.code);
    std::vector<int> expected;
    for (int f : c.soundFrames) expected.push_back(kFirstCodeFrame + f);
    EXPECT_THAT(SelectSoundFrames(run, kFirstCodeFrame + 80), ElementsAreArray(expected));
    EXPECT_EQ(run.kit.Calls(kFirstCodeFrame + 80, "DrawFormattedText")[0],
              Text(465, 270, run.ctx().assets.consolas150Font,
                   "← " + std::string(run.ctx().codeNames[c.code]) + " →"));
  }
}

// Around the confirm: arrows are ignored during the fade-out and their latches left alone, so
// a press held since before the confirm does not act on the time screen, but one first made
// during the fade-out does, on its first frame.
TEST(CodeSelect, ArrowsAroundTheConfirm) {
  const int confirm = kFirstCodeFrame + 4;
  const int timeFrame = confirm + 60;
  const struct {
    const char* what;
    std::vector<Press> presses;  // absolute frames
    int code, timeOfDay;
    std::vector<int> soundFrames;
  } cases[] = {
      {"pressed during the fade-out", {{kKeyRight, confirm + 5, timeFrame + 20}}, 1, 1, {timeFrame}},
      {"held since before the confirm", {{kKeyRight, confirm - 2, timeFrame + 20}}, 2, 0,
       {confirm - 2}},
      {"pressed and released during the fade-out", {{kKeyLeft, confirm + 1, confirm + 1},
                                                    {kKeyRight, confirm + 3, confirm + 30}},
       1, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run;
    run.kit.HoldKey(kKeyEnter, kTitleEnter, kTitleEnter);
    run.kit.HoldKey(kKeyEnter, confirm, confirm + 1);
    for (const Press& p : c.presses) run.kit.HoldKey(p.key, p.from, p.to);
    run.RunToFrame(confirm + 1);
    const int latchesAtConfirm =
        run.ctx().leftKeyLatch.held() * 10 + run.ctx().rightKeyLatch.held();
    run.RunToFrame(timeFrame - 1);
    EXPECT_EQ(run.ctx().leftKeyLatch.held() * 10 + run.ctx().rightKeyLatch.held(),
              latchesAtConfirm);
    run.RunToFrame(timeFrame + 20);
    EXPECT_EQ(run.ctx().playerCode, c.code);
    EXPECT_EQ(run.ctx().playerCodeText[0], run.ctx().codeNames[c.code][0]);
    EXPECT_EQ(run.ctx().screenState, kTimeSelect);
    EXPECT_EQ(run.ctx().timeOfDay, c.timeOfDay);
    EXPECT_THAT(SelectSoundFrames(run, timeFrame + 20), ElementsAreArray(c.soundFrames));
  }
}

// The gate reads no key; the code screen's first frame takes Escape as the way back to the
// title, which does not also end the game on the press still held.
TEST(CodeSelect, EscapeIsIgnoredByTheGateAndTakesTheCodeScreenBackToTheTitle) {
  GameRun run;
  run.kit.HoldKey(kKeyEnter, kTitleEnter, kTitleEnter);
  run.kit.HoldKey(kKeyEscape, kTitleHandOver + 1, kFirstCodeFrame + 30);
  EXPECT_TRUE(run.RunToFrame(kFirstCodeFrame - 1));
  EXPECT_EQ(run.ctx().screenState, kCodeGate);
  EXPECT_TRUE(run.RunToFrame(kFirstCodeFrame));
  EXPECT_EQ(run.ctx().screenState, kTitle);
  EXPECT_TRUE(run.RunToFrame(kFirstCodeFrame + 30));
  EXPECT_FALSE(run.kit.ended());
  EXPECT_TRUE(run.kit.AllCalls("EndLibrary").empty());
  EXPECT_EQ(run.ctx().screenState, kTitle);
  EXPECT_GT(run.ctx().fade, 0.9);
}

// Closing the window during the gate ends the game at the next loop head.
TEST(CodeGate, ClosingTheWindowEndsTheGameAtTheLoopHead) {
  GameRun run;
  run.kit.HoldKey(kKeyEnter, kTitleEnter, kTitleEnter);
  run.kit.CloseWindowAtFrame(90);
  EXPECT_FALSE(run.RunToFrame(200));
  EXPECT_EQ(run.kit.frame(), 90);
  EXPECT_THAT(run.kit.Calls(90), ElementsAre("PresentFrame -> 0", "ProcessWindowMessages -> 1",
                                             "EndLibrary"));
  std::FILE* ranking = std::fopen(run.Path("TimeRanking.tr").c_str(), "rb");
  EXPECT_EQ(ranking, nullptr);  // nothing was written
  if (ranking) std::fclose(ranking);
}

}  // namespace
