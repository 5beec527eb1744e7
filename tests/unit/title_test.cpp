// The title screen played on the recording kit: whole frames of the orbiting view, the ranking
// board and averages, the music key, the re-read of the shared file, Enter and Escape.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/fade.h"
#include "game/game_math.h"
#include "recording_kit.h"
#include "test_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr double kOneDegree = 0.017453292519943278;
constexpr double kThirtyDegrees = 0.5235987755982984;

// One ranking entry as another PC (or an earlier run) stored it.
struct Entry {
  double time;
  int code;
};

// Writes a ranking file of the given entries in places 1.., the rest empty, as the game's
// 720-byte block: sixty little-endian doubles, then sixty little-endian int32 codes.
void WriteRankingFile(const std::string& path, const std::vector<Entry>& entries) {
  TimeRanking r = {};
  for (int i = 0; i < kRankPlaces; ++i) {
    r.rankTime[i] = 99999.0;
    r.rankCode[i] = 30;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    r.rankTime[i] = entries[i].time;
    r.rankCode[i] = entries[i].code;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(&r, 1, sizeof r, f), 720u);
  std::fclose(f);
}

// Another game on the shared folder stores a time, as it does when its player leaves the result.
void StoreFromAnotherProcess(const std::string& path, int code, const char* time) {
  std::vector<std::string> args = {STORE_TIMES_BIN, path, std::to_string(code), time};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The thirty board lines for the given entries, then the twenty-six code lines.
std::vector<std::string> BoardLines(const GameContext& ctx, const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  const int font = ctx.assets.consolas12Font;
  for (int i = 0; i < 30; ++i) {
    char line[512];
    if (i < static_cast<int>(entries.size())) {
      const int c = entries[i].code;
      const std::string name = c >= 0 && c <= 26 ? ctx.codeNames[c] : "??";
      std::snprintf(line, sizeof line, "No.%02d  %s %.2fs", i + 1, name.c_str(), entries[i].time);
    } else {
      std::snprintf(line, sizeof line, "No.%02d  -- -----", i + 1);
    }
    out.push_back(Text(10, i * 14 + 10, font, line));
  }
  return out;
}

std::vector<std::string> CodeLines(const GameContext& ctx,
                                   const std::vector<std::string>& averages) {
  std::vector<std::string> out;
  for (int c = 1; c <= 26; ++c) {
    const std::string avg = averages.size() > static_cast<size_t>(c) && !averages[c].empty()
                                ? averages[c]
                                : "-----";
    out.push_back(Text(900, c * 14 + 10, ctx.assets.consolas12Font,
                       std::string(ctx.codeNames[c]) + " " + avg));
  }
  return out;
}

// What the player sees change on a title frame: where the camera stands, how bright the
// screen is drawn, how bright the prompt pulses and how bright the music label is.
struct TitleLook {
  Vec3 camera;
  double fade;       // the scene, board and images
  double glow;       // the prompt's pulse, 0 .. 255, before the fade
  double labelFade;  // the music label, drawn after this frame's fade step
};

// Frame n of a title that fades in undisturbed: the camera has gone n degrees round the car,
// 500 away and 30 degrees up; each frame the screen closes a tenth of its distance to full
// brightness, the label a frame ahead of the rest; the prompt pulses once every 72 frames.
TitleLook FadingIn(int n) {
  const double angle = n * kOneDegree;
  TitleLook look;
  look.camera = MakeVec3(static_cast<float>(500.0 + 500.0 * std::cos(kThirtyDegrees) * std::cos(angle)),
                         static_cast<float>(5.0 + 500.0 * std::sin(kThirtyDegrees)),
                         static_cast<float>(-500.0 - 500.0 * std::cos(kThirtyDegrees) * std::sin(angle)));
  look.fade = 1.0 - std::pow(0.9, n - 1);
  look.labelFade = 1.0 - std::pow(0.9, n);
  look.glow = std::sin(n * kFiveDegrees) * 127.5 + 127.5;
  return look;
}

// Frame n after Enter on frame `press`: the screen darkens by 0.02 a frame from the brightness
// it had, and the prompt pulses five times as fast.
TitleLook FadingOut(int n, int press) {
  TitleLook look = FadingIn(n);
  const double atPress = 1.0 - std::pow(0.9, press - 1);
  look.fade = atPress - 0.02 * (n - press);
  look.labelFade = look.fade - 0.02;
  look.glow = std::sin((5 * n + 20 * (n - press)) * kOneDegree) * 127.5 + 127.5;
  return look;
}

// A call as seen: the numbers that follow a fade or an angle may differ from the expected by a
// rounding (one step of a blend parameter, a thousandth of a unit of the camera), everything
// else must be exactly as expected.
bool SeenAs(const std::string& got, const std::string& want) {
  if (got == want) return true;
  auto numbers = [](const std::string& call, std::string& words) {
    std::vector<double> out;
    words.clear();
    for (size_t i = 0; i < call.size();) {
      const char c = call[i];
      if ((c >= '0' && c <= '9') || (c == '-' && i + 1 < call.size() && call[i + 1] >= '0' &&
                                     call[i + 1] <= '9')) {
        size_t used = 0;
        out.push_back(std::stod(call.substr(i), &used));
        words += '#';
        i += used;
      } else {
        words += c;
        ++i;
      }
    }
    return out;
  };
  std::string gotWords, wantWords;
  const std::vector<double> a = numbers(got, gotWords), b = numbers(want, wantWords);
  if (gotWords != wantWords || a.size() != b.size()) return false;
  double tolerance = 0.0;
  size_t from = 0;  // the numbers before this index are handles or modes and must match
  if (got.rfind("SetCameraLookAt ", 0) == 0) {
    tolerance = 1e-3;
  } else if (got.rfind("SetBlendMode ", 0) == 0) {
    tolerance = 1.0;
    from = 1;
  } else if (got.rfind("SetModelOpacity ", 0) == 0) {
    tolerance = 1e-6;
    from = 1;
  } else {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::fabs(a[i] - b[i]) > (i < from ? 0.0 : tolerance)) return false;
  }
  return true;
}

void ExpectFrameSeenAs(const std::vector<std::string>& got, const std::vector<std::string>& want,
                       int frame) {
  ASSERT_EQ(got.size(), want.size()) << "frame " << frame;
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_TRUE(SeenAs(got[i], want[i]))
        << "frame " << frame << ", call " << i << ": " << got[i] << " (expected " << want[i] << ")";
  }
}

// Everything one title frame hands the kit, in order, apart from key reads.
std::vector<std::string> TitleOutput(const GameContext& ctx, const TitleLook& f,
                                     const std::vector<std::string>& texts,
                                     const std::vector<std::string>& confirmCalls,
                                     const std::string& label, int labelWidth) {
  const Assets& a = ctx.assets;
  const int drawn = static_cast<int>(255.0 * f.fade);
  std::vector<std::string> out = kLoopHead;
  const std::vector<std::string> scene = {
      "DrawRectangle 0, 0, 1000, 600, 0x000000, 1",
      "SetCameraLookAt " + RecordingKit::V(f.camera) + ", (500, 5, -500)",
      "SetModelPosition " + I(a.carModel) + ", (500, 5, -500)",
      "SetModelScale " + I(a.carModel) + ", (0.1, 0.1, 0.1)",
      "SetModelRotation " + I(a.carModel) + ", (0, -1.5707964, 0)",
      "BeginShadowMapPass " + I(a.shadowMap),
      "DrawModel " + I(a.carModel),
      "EndShadowMapPass",
      "UseShadowMap 0, " + I(a.shadowMap),
      "SetBlendMode 1, " + I(drawn),
      "SetModelOpacity " + I(a.carModel) + ", " + RecordingKit::Numf(static_cast<float>(f.fade)),
      "SetModelOpacity " + I(a.stageModel) + ", " + RecordingKit::Numf(static_cast<float>(f.fade)),
      "DrawModel " + I(a.carModel),
      "SetModelPosition " + I(a.stageModel) + ", (0, 0, 0)",
      "DrawModel " + I(a.stageModel),
      "UseShadowMap 0, -1",
  };
  out.insert(out.end(), scene.begin(), scene.end());
  out.insert(out.end(), texts.begin(), texts.end());
  out.push_back("SetBlendMode 2, " + I(drawn));
  out.push_back("DrawImageRotated 500, 210, 1, 0, " + I(a.titleImage) + ", 1, 0");
  out.push_back("SetBlendMode 2, " + I(static_cast<int>(f.glow * f.fade)));
  out.push_back("DrawImageRotated 500, 420, 1, 0, " + I(a.enterImage) + ", 1, 0");
  out.insert(out.end(), confirmCalls.begin(), confirmCalls.end());
  out.push_back("SetBlendMode 2, " + I(static_cast<int>(255.0 * f.labelFade)));
  out.push_back("MeasureFormattedText " + I(a.meiryo30Font) + ", \"" + label + "\" -> " +
                I(labelWidth));
  out.push_back(Text(850 - labelWidth / 2, 540, a.meiryo30Font, label));
  return out;
}

TEST(Title, FirstFrameDrawsEverythingAtFadeZeroButTheMusicLabel) {
  GameRun run;
  run.kit.SetTextWidth("BGM:ON", 61);  // odd: the label is centred by integer halving
  run.RunToFrame(1);
  const GameContext& ctx = run.ctx();
  const TitleLook f = FadingIn(1);
  EXPECT_EQ(f.fade, 0.0);
  EXPECT_EQ(static_cast<int>(255.0 * f.labelFade), 25);  // the label alone shows, at 0.1
  const auto texts = Concat(BoardLines(ctx, {}), CodeLines(ctx, {}));
  ExpectFrameSeenAs(run.kit.Output(1), TitleOutput(ctx, f, texts, {}, "BGM:ON", 61), 1);
  EXPECT_THAT(run.kit.Calls(1, "SetBlendMode"),
              ElementsAre("SetBlendMode 0, 0", "SetBlendMode 1, 0", "SetBlendMode 2, 0",
                          "SetBlendMode 2, 0", "SetBlendMode 2, 25"));
  EXPECT_EQ(run.kit.Calls(1, "DrawFormattedText").back(),
            Text(820, 540, ctx.assets.meiryo30Font, "BGM:ON"));
  EXPECT_THAT(run.kit.Calls(1, "IsKeyDown"),
              ElementsAre("IsKeyDown 1 -> 0", "IsKeyDown 48 -> 0", "IsKeyDown 28 -> 0"));
}

// Frame by frame the camera circles the car a degree at a time while the screen fades in, and
// the prompt pulses with the fade; whole frames are checked all the way.
TEST(Title, OrbitsAndFadesInFrameByFrame) {
  GameRun run;
  const GameContext& ctx = run.ctx();
  const auto texts = Concat(BoardLines(ctx, {}), CodeLines(ctx, {}));
  for (int frame = 1; frame <= 400; ++frame) {
    run.RunToFrame(frame);
    ExpectFrameSeenAs(run.kit.Output(frame), TitleOutput(ctx, FadingIn(frame), texts, {}, "BGM:ON", 60),
                      frame);
  }
  // Landmarks: a quarter of the way round the camera stands on the far side of the course
  // from the car's nose; half way round, behind it; the prompt is brightest on frame 18.
  EXPECT_THAT(run.kit.Calls(90, "SetCameraLookAt"),
              ElementsAre("SetCameraLookAt (500, 255, -933.0127), (500, 5, -500)"));
  EXPECT_THAT(run.kit.Calls(180, "SetCameraLookAt"),
              ElementsAre("SetCameraLookAt (66.9873, 255, -500), (500, 5, -500)"));
  EXPECT_EQ(run.kit.Calls(18, "SetBlendMode")[3], "SetBlendMode 2, " + I(static_cast<int>(255.0 * FadingIn(18).fade)));
  EXPECT_EQ(run.kit.Calls(54, "SetBlendMode")[3], "SetBlendMode 2, 0");  // darkest on frame 54
  EXPECT_EQ(run.kit.Calls(45, "SetBlendMode")[1], "SetBlendMode 1, 252");  // 99 per cent in
}

TEST(Title, MusicKeyTogglesOncePerPressAndKeepsTheMusicLooping) {
  GameRun run;
  const int music = run.ctx().assets.musicSound;
  run.kit.HoldKey(kKeyB, 5, 200);  // held for more than three seconds
  run.kit.HoldKey(kKeyB, 230, 240);
  run.kit.SetTextWidth("BGM:OFF", 71);
  run.RunToFrame(260);
  EXPECT_THAT(run.kit.AllCalls("SetSoundVolume"),
              ElementsAre("frame 5: SetSoundVolume 0, " + I(music),
                          "frame 230: SetSoundVolume 255, " + I(music)));
  // The music is never restarted: only its volume changes.
  for (const std::string& call : run.kit.AllCalls("StartSound")) {
    EXPECT_EQ(call.rfind("frame 0:", 0), 0u) << call;
  }

  const int font = run.ctx().assets.meiryo30Font;
  const struct {
    int frame;
    std::string label;
    int x;
  } cases[] = {{4, "BGM:ON", 820}, {5, "BGM:OFF", 815}, {200, "BGM:OFF", 815},
               {229, "BGM:OFF", 815}, {230, "BGM:ON", 820}, {260, "BGM:ON", 820}};
  for (const auto& c : cases) {
    EXPECT_EQ(run.kit.Calls(c.frame, "DrawFormattedText").back(), Text(c.x, 540, font, c.label))
        << "frame " << c.frame;
  }
  EXPECT_EQ(run.ctx().musicOn, 1);
  EXPECT_FALSE(run.ctx().musicKeyLatch.held());
}

TEST(Title, EmptyRankingListsThirtyEmptyPlacesAndNoAverages) {
  GameRun run;
  run.RunToFrame(3);
  const GameContext& ctx = run.ctx();
  const auto texts = Concat(BoardLines(ctx, {}), CodeLines(ctx, {}));
  EXPECT_THAT(run.kit.Calls(3, "DrawFormattedText"),
              ElementsAreArray(Concat(texts, {Text(820, 540, ctx.assets.meiryo30Font, "BGM:ON")})));
  EXPECT_EQ(texts.front(), Text(10, 10, ctx.assets.consolas12Font, "No.01  -- -----"));
  EXPECT_EQ(texts[29], Text(10, 416, ctx.assets.consolas12Font, "No.30  -- -----"));
  EXPECT_EQ(texts[30], Text(900, 24, ctx.assets.consolas12Font, "A -----"));
  EXPECT_EQ(texts[55], Text(900, 374, ctx.assets.consolas12Font, "Z -----"));
}

// Entries of B at 40.5 s and 41.5 s average 41.00; a damaged code shows as "??" and counts for
// no letter; the own average appears only once a code has been chosen.
TEST(Title, FilledRankingShowsEntriesAndAverages) {
  GameRun run(false);
  const std::vector<Entry> entries = {{40.5, 2}, {40.75, 26}, {41.5, 2}, {42.0, 99}, {43.25, 1}};
  WriteRankingFile(run.Path("TimeRanking.tr"), entries);
  run.StartUp();
  run.RunToFrame(2);
  const GameContext& ctx = run.ctx();
  std::vector<std::string> averages(27);
  averages[1] = "43.25s";
  averages[2] = "41.00s";
  averages[26] = "40.75s";
  const auto board = BoardLines(ctx, entries);
  EXPECT_EQ(board[3], Text(10, 52, ctx.assets.consolas12Font, "No.04  ?? 42.00s"));
  const auto codes = CodeLines(ctx, averages);
  EXPECT_EQ(codes[1], Text(900, 38, ctx.assets.consolas12Font, "B 41.00s"));
  const std::string label = Text(820, 540, ctx.assets.meiryo30Font, "BGM:ON");
  EXPECT_THAT(run.kit.Calls(2, "DrawFormattedText"),
              ElementsAreArray(Concat(Concat(board, codes), {label})));

  // While a code is still being picked (index set, no text yet) there is no own average.
  run.ctx().playerCode = 2;
  run.RunToFrame(3);
  EXPECT_THAT(run.kit.Calls(3, "DrawFormattedText"),
              ElementsAreArray(Concat(Concat(board, codes), {label})));

  // Player "B" chosen: the own average stands between the board and the code list.
  std::snprintf(run.ctx().playerCodeText, sizeof run.ctx().playerCodeText, "B");
  run.RunToFrame(4);
  const std::string own = Text(200, 50, ctx.assets.meiryo30Font, "あなたの平均：B：41.00s");
  EXPECT_THAT(run.kit.Calls(4, "DrawFormattedText"),
              ElementsAreArray(Concat(Concat(Concat(board, {own}), codes), {label})));

  // A code with no entries of its own gets no own-average line.
  run.ctx().playerCode = 3;
  std::snprintf(run.ctx().playerCodeText, sizeof run.ctx().playerCodeText, "C");
  run.RunToFrame(5);
  EXPECT_THAT(run.kit.Calls(5, "DrawFormattedText"),
              ElementsAreArray(Concat(Concat(board, codes), {label})));
}

// A damaged or hostile file: times no race gives (negative, under 9 s, not a number, huge) are
// left out, the others move up; unknown codes read "??" and count for no letter; nothing breaks.
TEST(Title, DamagedRankingFileIsShownWithoutHarm) {
  GameRun run(false);
  const std::vector<Entry> entries = {{-0.5, -7},        {1.7e308, 30}, {std::nan(""), 3},
                                      {12.0, 27},        {7.0, 0},      {-1e-300, 2147483647},
                                      {40.0, 2147483647}};
  WriteRankingFile(run.Path("TimeRanking.tr"), entries);
  run.StartUp();
  EXPECT_TRUE(run.RunToFrame(2));
  const GameContext& ctx = run.ctx();
  std::vector<std::string> averages(27);
  const auto board = BoardLines(ctx, {{12.0, 27}, {40.0, 2147483647}});
  EXPECT_EQ(board[0], Text(10, 10, ctx.assets.consolas12Font, "No.01  ?? 12.00s"));
  EXPECT_EQ(board[1], Text(10, 24, ctx.assets.consolas12Font, "No.02  ?? 40.00s"));
  EXPECT_THAT(run.kit.Calls(2, "DrawFormattedText"),
              ElementsAreArray(Concat(Concat(board, CodeLines(ctx, averages)),
                                      {Text(820, 540, ctx.assets.meiryo30Font, "BGM:ON")})));
}

// Other games write the shared file; the title re-reads it on every 101st frame.
TEST(Title, SharedFileChangesShowWithinOneHundredAndOneFrames) {
  GameRun run;
  run.RunToFrame(1);
  const GameContext& ctx = run.ctx();
  const std::string empty1 = Text(10, 10, ctx.assets.consolas12Font, "No.01  -- -----");
  StoreFromAnotherProcess(run.Path("TimeRanking.tr"), 5, "55.25");
  run.RunToFrame(100);
  EXPECT_EQ(run.kit.Calls(100, "DrawFormattedText")[0], empty1);
  run.RunToFrame(101);
  EXPECT_EQ(run.kit.Calls(101, "DrawFormattedText")[0],
            Text(10, 10, ctx.assets.consolas12Font, "No.01  E 55.25s"));
  EXPECT_EQ(run.kit.Calls(101, "DrawFormattedText")[34],
            Text(900, 80, ctx.assets.consolas12Font, "E 55.25s"));

  WriteRankingFile(run.Path("TimeRanking.tr"), {{50.0, 1}, {55.25, 5}});
  run.RunToFrame(201);
  EXPECT_EQ(run.kit.Calls(201, "DrawFormattedText")[0],
            Text(10, 10, ctx.assets.consolas12Font, "No.01  E 55.25s"));
  run.RunToFrame(202);
  EXPECT_EQ(run.kit.Calls(202, "DrawFormattedText")[0],
            Text(10, 10, ctx.assets.consolas12Font, "No.01  A 50.00s"));

  // A file that disappears leaves the board as it was.
  std::remove(run.Path("TimeRanking.tr").c_str());
  run.RunToFrame(303);
  EXPECT_EQ(run.kit.Calls(303, "DrawFormattedText")[1],
            Text(10, 24, ctx.assets.consolas12Font, "No.02  E 55.25s"));
}

// Enter at frame 3, pressed again during the fade: the sounds play once, the title fades out
// over 61 counted frames, hands over to the gate on the last with confirmPending left at 1,
// and the gate counts its first frame in the same pass.
TEST(Title, EnterFadesOutAndHandsOverOnTheSixtyFirstCountedFrame) {
  GameRun run;
  run.kit.HoldKey(kKeyEnter, 3, 3);
  run.kit.HoldKey(kKeyEnter, 20, 30);
  const GameContext& ctx = run.ctx();
  const Assets& a = ctx.assets;
  const auto texts = Concat(BoardLines(ctx, {}), CodeLines(ctx, {}));
  for (int frame = 1; frame <= 63; ++frame) {
    run.RunToFrame(frame);
    TitleLook f = frame < 3 ? FadingIn(frame) : FadingOut(frame, 3);
    if (frame == 63) f.labelFade = 0.0;  // the hand-over leaves the fade at 0 for the label
    std::vector<std::string> confirm;
    if (frame == 3) {
      confirm = {"StartSound " + I(a.confirmSound) + ", 1, 1",
                 "StartSound " + I(a.engineStartSound) + ", 1, 1"};
    }
    if (frame == 63) {
      confirm = {"SetModelOpacity " + I(a.stageModel) + ", 1",
                 "SetModelOpacity " + I(a.carModel) + ", 1"};
    }
    ExpectFrameSeenAs(run.kit.Output(frame), TitleOutput(ctx, f, texts, confirm, "BGM:ON", 60), frame);
    if (frame < 63) {
      EXPECT_EQ(ctx.screenState, kTitle);
      EXPECT_EQ(ctx.fadeFrames, frame >= 3 ? frame - 2 : 0);
    }
  }
  EXPECT_EQ(ctx.screenState, kCodeGate);
  EXPECT_EQ(ctx.confirmPending, 1);
  EXPECT_EQ(ctx.fadeFrames, 1);  // the gate's first count, in the same frame
  EXPECT_DOUBLE_EQ(ctx.fade, -0.02);
  EXPECT_EQ(run.kit.AllCalls("StartSound").size(), 3u);  // the music at start-up, then the two
}

TEST(Title, FadeAtEachPointOfTheFadeOut) {
  GameRun run;
  run.kit.HoldKey(kKeyEnter, 50, 50);
  run.RunToFrame(49);
  const double atPress = run.ctx().fade;  // nearly faded in
  EXPECT_GT(atPress, 0.99);
  const struct {
    int frame;
    int counted;
  } cases[] = {{50, 1}, {51, 2}, {99, 50}, {109, 60}};
  for (const auto& c : cases) {
    run.RunToFrame(c.frame);
    EXPECT_EQ(run.ctx().fadeFrames, c.counted) << c.frame;
    EXPECT_NEAR(run.ctx().fade, atPress - 0.02 * c.counted, 1e-12) << c.frame;
    EXPECT_EQ(run.ctx().screenState, kTitle) << c.frame;
  }
  run.RunToFrame(110);
  EXPECT_EQ(run.ctx().screenState, kCodeGate);
}

TEST(Title, EscapeEndsTheProgramAtOnceWithoutDrawing) {
  GameRun run;
  run.kit.HoldKey(kKeyEscape, 5);
  EXPECT_FALSE(run.RunToFrame(10));
  EXPECT_EQ(run.kit.frame(), 5);
  EXPECT_TRUE(run.kit.ended());
  EXPECT_THAT(run.kit.Calls(5), ElementsAre("PresentFrame -> 0", "ProcessWindowMessages -> 0",
                                            "ClearFrame -> 0", "SetBlendMode 0, 0",
                                            "IsKeyDown 1 -> 1", "EndLibrary"));
}

// Escape beats Enter held in the same frame, and ends the game during the title's fade-out too.
TEST(Title, EscapeDuringTheFadeOutStillEndsTheProgram) {
  GameRun run;
  run.kit.HoldKey(kKeyEnter, 2, 2);
  run.kit.HoldKey(kKeyEscape, 30);
  EXPECT_FALSE(run.RunToFrame(100));
  EXPECT_EQ(run.kit.frame(), 30);
  EXPECT_THAT(run.kit.AllCalls("EndLibrary"), ElementsAre("frame 30: EndLibrary"));
  EXPECT_TRUE(run.kit.Calls(30, "DrawFormattedText").empty());
}

}  // namespace
