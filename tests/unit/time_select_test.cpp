// The time-of-day screen and the lighting presets, played on the recording kit: the six
// entries, the latched arrows, the confirm, random resolved from scripted numbers, and each
// preset's exact light calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/fade.h"
#include "recording_kit.h"
#include "test_support.h"
#include "game/lighting.h"
#include "screens/screens.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// With a code already chosen, Enter on the title at frame 2 leads through the gate to the time
// screen's first frame at 122.
constexpr int kFirstTimeFrame = 122;

const char* const kNames[6] = {"ランダム", "早朝", "昼", "夕方", "真夜中", "明け方"};
const char kHelp[] = "タイムセレクト（なにを選択してもいいです。光や影が変わります。）";

// A run that has reached the time screen's first frame (frame 122).
struct TimeRun {
  GameRun run;
  explicit TimeRun(const std::vector<std::pair<int, std::pair<int, int>>>& keys = {}) {
    run.ctx().playerCode = 1;
    std::snprintf(run.ctx().playerCodeText, sizeof run.ctx().playerCodeText, "A");
    run.kit.HoldKey(kKeyEnter, 2, 2);
    for (const auto& k : keys) run.kit.HoldKey(k.first, k.second.first, k.second.second);
  }
  GameContext& ctx() { return run.ctx(); }
};

// What the time screen draws at the given fade, with the name line measured as width w.
std::vector<std::string> TimeScreen(const GameContext& ctx, double fade, int entry, int w) {
  const int font = ctx.assets.meiryo50Font;
  const std::string shown = std::string("← ") + kNames[entry] + " →";
  return {"SetBlendMode 2, " + I(static_cast<int>(fade * 255.0)),
          "MeasureFormattedText " + I(font) + ", \"" + shown + "\" -> " + I(w),
          Text(500 - w / 2, 270, font, shown), Text(10, 10, ctx.assets.meiryo18Font, kHelp)};
}

// The kit calls of each preset, in order, from the game's own table of times of day.
std::vector<std::string> PresetCalls(const GameContext& ctx, int preset) {
  const std::string sm = I(ctx.assets.shadowMap);
  const std::string spot = I(ctx.assets.spotLight);
  auto colours = [](const std::string& d, const std::string& s, const std::string& a) {
    return std::vector<std::string>{"SetDefaultLightDiffuse " + d, "SetDefaultLightSpecular " + s,
                                    "SetDefaultLightAmbient " + a};
  };
  switch (preset) {
    case 1:  // early morning, 35 degrees
      return Concat(Concat({"SetDefaultLightEnabled 1"},
                           colours("(1, 0.8, 1, 0)", "(1, 0.8, 1, 0)", "(1, 0.8, 1, 0)")),
                    {"SetDefaultLightDirection (0.81915206, -0.5, -0.57357645)",
                     "SetShadowLightDirection " + sm + ", (0.81915206, -0.5, -0.57357645)",
                     "SetLightEnabled " + spot + ", 0"});
    case 2:  // daytime, -55 degrees
      return Concat(Concat({"SetDefaultLightEnabled 1"},
                           colours("(0.7, 0.7, 0.7, 0)", "(0.7, 0.7, 0.7, 0)", "(0.7, 0.7, 0.7, 0)")),
                    {"SetDefaultLightDirection (0.57357645, -1, 0.81915206)",
                     "SetShadowLightDirection " + sm + ", (0.57357645, -1, 0.81915206)",
                     "SetLightEnabled " + spot + ", 0"});
    case 3:  // evening, -95 degrees, shadows steeper than the light
      return Concat(Concat({"SetDefaultLightEnabled 1"},
                           colours("(1, 0.7, 0, 0)", "(1, 0.6, 0, 0)", "(1, 0.3, 0, 0)")),
                    {"SetDefaultLightDirection (-0.087155744, -0.25, 0.9961947)",
                     "SetShadowLightDirection " + sm + ", (-0.087155744, -0.3, 0.9961947)",
                     "SetLightEnabled " + spot + ", 0"});
    case 4:  // midnight: the headlight alone, everything else as it was
      return {"SetDefaultLightEnabled 0", "SetLightEnabled " + spot + ", 1"};
    case 5:  // dawn, 75 degrees, with the headlight
      return Concat(Concat({"SetDefaultLightEnabled 1"},
                           colours("(0.1, 0.1, 0.2, 0)", "(0.1, 0.1, 0.2, 0)", "(0.1, 0.1, 0.2, 0)")),
                    {"SetDefaultLightDirection (0.25881904, -0.25, -0.9659258)",
                     "SetShadowLightDirection " + sm + ", (0.25881904, -0.3, -0.9659258)",
                     "SetLightEnabled " + spot + ", 1"});
  }
  return {};
}

// The calls a frame made after its first `from` calls.
std::vector<std::string> CallsAfter(const RecordingKit& kit, int frame, size_t from) {
  const auto& all = kit.Calls(frame);
  return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
}

TEST(LightingPreset, EachPresetMakesItsKitCallsInOrder) {
  for (int preset = kEarlyMorning; preset <= kDawn; ++preset) {
    SCOPED_TRACE(preset);
    GameRun run;
    run.RunToFrame(1);
    const size_t before = run.kit.Calls(1).size();
    ApplyLightingPreset(run.ctx(), static_cast<TimeOfDay>(preset));
    EXPECT_THAT(CallsAfter(run.kit, 1, before), ElementsAreArray(PresetCalls(run.ctx(), preset)));
  }
}

TEST(LightingPreset, OutOfRangeIndexChangesNothing) {
  GameRun run;
  run.RunToFrame(1);
  const size_t before = run.kit.Calls(1).size();
  for (int index : {0, 6, -1, 1000}) ApplyLightingPreset(run.ctx(), static_cast<TimeOfDay>(index));
  EXPECT_EQ(run.kit.Calls(1).size(), before);
}

// Midnight as the first preset of the run leaves the start-up daylight colours and directions
// in force, with the built-in light switched off and the headlight on.
TEST(LightingPreset, MidnightAfterStartUpOnlySwitchesTheLights) {
  GameRun run;
  const auto startUpLights = run.kit.Calls(0, "SetDefaultLightDirection");
  ASSERT_THAT(startUpLights, ElementsAre("SetDefaultLightDirection (0.57357645, -1, 0.81915206)"));
  ApplyLightingPreset(run.ctx(), kMidnight);
  const auto& calls = run.kit.Calls(0);
  EXPECT_THAT(std::vector<std::string>(calls.end() - 2, calls.end()),
              ElementsAreArray(PresetCalls(run.ctx(), 4)));
  EXPECT_EQ(run.kit.Calls(0, "SetDefaultLightDirection"), startUpLights);
  EXPECT_EQ(run.kit.CountCalls(0, "SetShadowLightDirection"), 1);
}

TEST(TimeSelect, FirstFramesFadeInWithRandomShown) {
  TimeRun t;
  t.run.kit.SetTextWidth("← ランダム →", 141);  // odd: x = 500 - 70
  t.run.RunToFrame(kFirstTimeFrame);
  const GameContext& ctx = t.ctx();
  EXPECT_EQ(ctx.screenState, kTimeSelect);
  const double fades[] = {0.0, 0.09999999999999999, 0.19, 0.271};
  for (int k = 0; k < 4; ++k) {
    t.run.RunToFrame(kFirstTimeFrame + k);
    EXPECT_THAT(t.run.kit.Output(kFirstTimeFrame + k),
                ElementsAreArray(Concat(kLoopHead, TimeScreen(ctx, fades[k], 0, 141))))
        << "frame " << kFirstTimeFrame + k;
  }
  EXPECT_EQ(t.run.kit.Calls(kFirstTimeFrame, "DrawFormattedText")[0],
            Text(430, 270, ctx.assets.meiryo50Font, "← ランダム →"));
}

struct Press {
  int key, from, to;  // frames counted from the time screen's first frame
};

TEST(TimeSelect, ArrowsStepOncePerPressWithoutWrapping) {
  const struct {
    const char* what;
    int start;
    std::vector<Press> presses;
    int entry;
    int sounds;
    int soundsInOneFrame;  // the most select sounds started in a single frame
  } cases[] = {
      {"Left at random", 0, {{kKeyLeft, 0, 5}}, 0, 0, 0},
      {"Right held", 0, {{kKeyRight, 0, 40}}, 1, 1, 1},
      {"Right, released, Right", 0, {{kKeyRight, 1, 2}, {kKeyRight, 4, 4}}, 2, 2, 1},
      {"Right at dawn", 5, {{kKeyRight, 2, 2}, {kKeyRight, 4, 9}}, 5, 0, 0},
      {"Left from dawn", 5, {{kKeyLeft, 2, 2}, {kKeyLeft, 4, 9}}, 3, 2, 1},
      {"both new from daytime", 2, {{kKeyLeft, 3, 3}, {kKeyRight, 3, 3}}, 2, 2, 2},
      {"both new at random", 0, {{kKeyLeft, 3, 3}, {kKeyRight, 3, 3}}, 1, 1, 1},
      {"Right six times", 0, {{kKeyRight, 1, 1}, {kKeyRight, 3, 3}, {kKeyRight, 5, 5},
                              {kKeyRight, 7, 7}, {kKeyRight, 9, 9}, {kKeyRight, 11, 11}}, 5, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TimeRun t;
    t.ctx().timeOfDay = static_cast<TimeOfDay>(c.start);
    for (const Press& p : c.presses) {
      t.run.kit.HoldKey(p.key, kFirstTimeFrame + p.from, kFirstTimeFrame + p.to);
    }
    const std::string select = "StartSound " + I(t.ctx().assets.selectSound) + ", 1, 1";
    int sounds = 0, most = 0;
    for (int f = kFirstTimeFrame; f <= kFirstTimeFrame + 50; ++f) {
      t.run.RunToFrame(f);
      int here = 0;
      for (const std::string& call : t.run.kit.Calls(f, "StartSound")) here += call == select;
      sounds += here;
      most = std::max(most, here);
    }
    EXPECT_EQ(t.ctx().timeOfDay, c.entry);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(most, c.soundsInOneFrame);
    EXPECT_EQ(t.run.kit.Calls(kFirstTimeFrame + 50, "DrawFormattedText")[0],
              Text(500 - static_cast<int>(6 + std::string(t.ctx().timeNames[c.entry]).size()) * 5,
                   270, t.ctx().assets.meiryo50Font, std::string("← ") + kNames[c.entry] + " →"));
  }
}

// Confirming an entry: the sound on the press, 61 frames of fade-out in which the arrows do
// nothing, then on the hand-over frame the preset's calls after the screen's drawing; the race
// set-up follows in the next frame.
TEST(TimeSelect, ConfirmAppliesTheChosenPresetOnTheHandOverFrame) {
  for (int entry = kEarlyMorning; entry <= kDawn; ++entry) {
    SCOPED_TRACE(entry);
    TimeRun t;
    t.ctx().timeOfDay = static_cast<TimeOfDay>(entry);
    const int confirm = kFirstTimeFrame + 10;
    t.run.kit.HoldKey(kKeyEnter, confirm, confirm + 3);
    t.run.kit.HoldKey(kKeyLeft, confirm + 5, confirm + 7);
    t.run.kit.HoldKey(kKeyRight, confirm + 20, confirm + 80);
    t.run.RunToFrame(confirm);
    const GameContext& ctx = t.ctx();
    const double atPress = ctx.fade + 0.02;
    EXPECT_THAT(t.run.kit.Calls(confirm, "StartSound"),
                ElementsAre("StartSound " + I(ctx.assets.confirmSound) + ", 1, 1"));
    t.run.RunToFrame(confirm + 59);
    EXPECT_EQ(ctx.screenState, kTimeSelect);
    EXPECT_EQ(ctx.fadeFrames, 60);
    t.run.RunToFrame(confirm + 60);
    const auto width = static_cast<int>(6 + std::string(ctx.timeNames[entry]).size()) * 10;
    EXPECT_THAT(t.run.kit.Output(confirm + 60),
                ElementsAreArray(Concat(Concat(kLoopHead, TimeScreen(ctx, atPress - 0.02 * 60, entry, width)),
                                        PresetCalls(ctx, entry))));
    EXPECT_EQ(ctx.screenState, kRaceSetup);
    EXPECT_EQ(ctx.timeOfDay, entry);
    EXPECT_EQ(ctx.fade, 0.0);
    EXPECT_EQ(ctx.fadeFrames, 0);
    EXPECT_EQ(ctx.confirmPending, 0);
    EXPECT_TRUE(t.run.kit.AllCalls("RandomUpTo").empty());
    // One confirm sound and no select sound in the whole screen.
    int starts = 0;
    for (int f = kFirstTimeFrame; f <= confirm + 60; ++f) starts += t.run.kit.CountCalls(f, "StartSound");
    EXPECT_EQ(starts, 1);
  }
}

// "Random" is resolved at the hand-over with RandomUpTo(4) + 1; each draw 0..4 gives presets
// 1..5, and the screen then opens on the drawn preset next time.
TEST(TimeSelect, RandomDrawsEachPresetFromTheScriptedNumber) {
  for (int drawn = 0; drawn <= 4; ++drawn) {
    SCOPED_TRACE(drawn);
    TimeRun t;
    t.run.kit.QueueRandom({drawn});
    const int confirm = kFirstTimeFrame + 3;
    t.run.kit.HoldKey(kKeyEnter, confirm, confirm);
    t.run.RunToFrame(confirm + 60);
    const GameContext& ctx = t.ctx();
    EXPECT_THAT(t.run.kit.AllCalls("RandomUpTo"),
                ElementsAre("frame " + I(confirm + 60) + ": RandomUpTo 4 -> " + I(drawn)));
    const auto& calls = t.run.kit.Calls(confirm + 60);
    const auto preset = PresetCalls(ctx, drawn + 1);
    ASSERT_GE(calls.size(), preset.size() + 1);
    EXPECT_EQ(calls[calls.size() - preset.size() - 1], "RandomUpTo 4 -> " + I(drawn));
    EXPECT_THAT(std::vector<std::string>(calls.end() - static_cast<long>(preset.size()), calls.end()),
                ElementsAreArray(preset));
    EXPECT_EQ(ctx.timeOfDay, drawn + 1);
    EXPECT_EQ(ctx.screenState, kRaceSetup);
  }
}

// Enter still held when the screen opens confirms the entry shown on the first frame.
TEST(TimeSelect, EnterHeldFromBeforeConfirmsOnTheFirstFrame) {
  GameRun run;
  run.ctx().playerCode = 4;
  std::snprintf(run.ctx().playerCodeText, sizeof run.ctx().playerCodeText, "D");
  run.ctx().timeOfDay = kEvening;
  run.kit.HoldKey(kKeyEnter, 2, kFirstTimeFrame);
  run.RunToFrame(kFirstTimeFrame);
  const GameContext& ctx = run.ctx();
  EXPECT_THAT(run.kit.Output(kFirstTimeFrame),
              ElementsAreArray(Concat(Concat(kLoopHead, TimeScreen(ctx, 0.0, 3, 100)),
                                      {"StartSound " + I(ctx.assets.confirmSound) + ", 1, 1"})));
  EXPECT_EQ(ctx.confirmPending, 1);
  run.RunToFrame(kFirstTimeFrame + 59);
  EXPECT_EQ(ctx.screenState, kTimeSelect);
  run.RunToFrame(kFirstTimeFrame + 60);
  EXPECT_EQ(ctx.screenState, kRaceSetup);
  const auto& calls = run.kit.Calls(kFirstTimeFrame + 60);
  EXPECT_THAT(std::vector<std::string>(calls.end() - 7, calls.end()), ElementsAreArray(PresetCalls(ctx, 3)));
}

// Reached through the gate, the screen goes back to the title on Escape; held on, Escape does
// not also end the game there. The choice is kept for the next visit.
TEST(TimeSelect, EscapeGoesBackToTheTitleWithoutEndingTheGame) {
  TimeRun t({{kKeyRight, {kFirstTimeFrame + 5, kFirstTimeFrame + 5}},
             {kKeyEscape, {kFirstTimeFrame + 10, kFirstTimeFrame + 40}}});
  EXPECT_TRUE(t.run.RunToFrame(kFirstTimeFrame + 9));
  EXPECT_EQ(t.ctx().screenState, kTimeSelect);
  EXPECT_TRUE(t.run.RunToFrame(kFirstTimeFrame + 10));
  EXPECT_EQ(t.ctx().screenState, kTitle);
  EXPECT_EQ(t.ctx().fade, 0.0);
  EXPECT_TRUE(t.run.RunToFrame(kFirstTimeFrame + 40));
  EXPECT_FALSE(t.run.kit.ended());
  EXPECT_EQ(t.ctx().screenState, kTitle);
  EXPECT_EQ(t.ctx().timeOfDay, 1);
  EXPECT_STREQ(t.ctx().playerCodeText, "A");
}

}  // namespace
