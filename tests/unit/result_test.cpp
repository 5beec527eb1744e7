// result_test.cpp -- the end of a race: placing, veil, texts, prompt, and leaving with Backspace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "race/race.h"
#include "recording_kit.h"
#include "test_support.h"

namespace {

using K = RecordingKit;
using ::testing::ElementsAreArray;

constexpr double kStraight = -1.570796326794895;
constexpr int kOurCode = 3;    // "C"
constexpr int kOtherCode = 5;  // "E", the times already stored
constexpr unsigned kWhite = 0xffffff, kGreen = 0x00ff00, kRed = 0xff0000;

std::string Blend(int mode, int parameter) {
  return "SetBlendMode " + I(mode) + ", " + I(parameter);
}

// One centred result text: its font, line, colour, what it reads and the width the kit gives.
struct Line {
  int font;  // 50 or 21: which Meiryo UI font
  int y;
  unsigned color;
  std::string text;
  int width;
};

// Times stored by other players before the game starts; code kOtherCode for each.
void WriteRankingFile(const std::vector<double>& times, int code = kOtherCode) {
  TimeRanking r;
  FillEmptyRanking(r);
  for (size_t i = 0; i < times.size(); ++i) {
    r.rankTime[i] = times[i];
    r.rankCode[i] = code;
  }
  ASSERT_TRUE(WriteRanking(r, kRankingFile));
}

std::vector<double> Range(double from, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(from + i);
  return v;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TimeRanking ReadFile(const std::string& path) {
  TimeRanking r;
  std::memset(&r, 0, sizeof r);
  const std::string bytes = FileBytes(path);
  EXPECT_EQ(bytes.size(), sizeof r) << path;
  std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
  return r;
}

// A race the player "C" has just finished in `clock` seconds: the car is past the finish
// line, standing, with no balls about, and EndRace has run.
void FinishRace(GameRun& run, double clock) {
  GameContext& ctx = run.ctx();
  ctx.screenState = kRace;
  ctx.timeOfDay = kDaytime;
  ctx.playerCode = kOurCode;
  std::strcpy(ctx.playerCodeText, "C");
  RaceState& r = ctx.race;
  r.ballCount = 0;
  r.carPos = MakeVec3(500, 10, 10000.5f);
  r.heading = kStraight;
  r.speed = 0.0;
  r.gear = r.prevGear = 1;
  r.started = 1;
  r.chimePlayed[0] = 1;
  r.raceClock = clock;
  EndRace(ctx);
}

// What the result adds to a frame: the calls after the HUD's hit flash, without the pause image
// and the driving's sounds, up to the unbinding of the shadow map that closes the frame.
std::vector<std::string> ResultPart(GameRun& run, int frame) {
  const Assets& a = run.ctx().assets;
  const std::string pause = "DrawImageRotated 500, 300, 1, 0, " + I(a.pauseImage) + ",";
  const std::vector<std::string> driving = {"StartSound " + I(a.checkSound) + ", 1, 1",
                                            "StartSound " + I(a.clearSound) + ", 1, 1",
                                            "StartSound " + I(a.tickSound) + ", 1, 1"};
  std::vector<std::string> all = run.kit.Output(frame);
  std::vector<std::string> out;
  bool afterHud = false;
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string& line = all[i];
    if (!afterHud) {
      afterHud = line.rfind("DrawImageRotated 700, 180, 0.8, ", 0) == 0;
      continue;
    }
    if (std::find(driving.begin(), driving.end(), line) != driving.end()) continue;
    if (line.rfind(pause, 0) == 0) {
      if (!out.empty() && out.back().rfind("SetBlendMode 2, ", 0) == 0) out.pop_back();
      ++i;
      continue;
    }
    out.push_back(line);
  }
  if (!out.empty() && out.back() == "UseShadowMap 0, -1") out.pop_back();
  return out;
}

int VeilParameter(int resultFrame) {
  double shade = 0.0;
  for (int i = 0; i < resultFrame; ++i) shade = (shade + 0.08888888888888889) * 0.9;
  return static_cast<int>(shade * 255.0);
}

int PromptParameter(int resultFrames) {
  double phase = 0.0;
  for (int i = 0; i < resultFrames; ++i) phase += 0.08726646259971639;
  return static_cast<int>(std::sin(phase) * 127.5 + 127.5);
}

// The whole result of one frame: veil, texts, prompt and, when leaving, the two sounds.
std::vector<std::string> ResultLines(GameRun& run, int veilFrame, int promptFrames,
                                     const std::vector<Line>& texts, bool leaving) {
  const Assets& a = run.ctx().assets;
  std::vector<std::string> lines = {Blend(1, VeilParameter(veilFrame)),
                                    "DrawRectangle 0, 0, 1000, 600, 0x000000, 1"};
  for (const Line& t : texts) {
    const int font = t.font == 50 ? a.meiryo50Font : a.meiryo21Font;
    // Centred with the width halved in double precision, then truncated toward zero.
    const int x = static_cast<int>(500.0 - t.width / 2.0);
    lines.push_back("MeasureFormattedText " + I(font) + ", \"" + t.text + "\" -> " + I(t.width));
    lines.push_back("DrawFormattedText " + I(x) + ", " + I(t.y) + ", " + K::Hex(t.color) + ", " +
                    I(font) + ", \"" + t.text + "\"");
  }
  lines.push_back(Blend(2, PromptParameter(promptFrames)));
  lines.push_back("DrawImageRotated 500, 480, 1, 0, " + I(a.bretImage) + ", 1, 0");
  lines.push_back(Blend(0, 0));
  if (leaving) {
    lines.push_back("StartSound " + I(a.confirmSound) + ", 1, 1");
    lines.push_back("StopSound " + I(a.engineSound));
  }
  return lines;
}

void SetWidths(GameRun& run, const std::vector<Line>& texts) {
  for (const Line& t : texts) run.kit.SetTextWidth(t.text, t.width);
}

Line TimeLine(const std::string& text) { return Line{50, 270, kWhite, text, 301}; }

TEST(Result, PlacingTextsAndTheStoredRanking) {
  struct Case {
    const char* name;
    std::vector<double> stored;
    double clock;
    std::vector<Line> texts;  // after the time
    int slot;                 // where the time lands, or -1
    int entryCount;           // as left after the texts
  };
  const std::vector<Case> cases = {
      {"empty ranking", {}, 95.5,
       {{50, 180, kWhite, "1位/1位中", 171}}, 0, 0},
      {"between places 2 and 3", {40, 41, 42, 43, 44}, 41.5,
       {{50, 180, kWhite, "3位/6位中", 171}, {21, 120, kGreen, "2位まであと -0.50s", 203}}, 2, 5},
      {"new best over two", {40, 41}, 39.25,
       {{50, 180, kWhite, "1位/3位中", 171}}, 0, 2},
      {"equal to place 1", {40, 41, 42}, 40.0,
       {{50, 180, kWhite, "2位/4位中", 171}, {21, 120, kGreen, "1位まであと -0.00s", 203}}, 1, 3},
      {"thirty, placing at 30", Range(40, 30), 68.5,
       {{50, 180, kWhite, "30位/30位中", 191}, {21, 120, kGreen, "29位まであと -0.50s", 1003}},
       29, 29},
      {"thirty, new best", Range(40, 30), 30.0,
       {{50, 180, kWhite, "1位/30位中", 0}}, 0, 29},
      {"thirty, slower than place 30", Range(40, 30), 70.0,
       {{50, 180, kWhite, "ランク外", 171}, {21, 120, kRed, "30位まであと -1.00s", 203}}, -1, 29},
      {"thirty, equal to place 30", Range(40, 30), 69.0,
       {{50, 180, kWhite, "ランク外", 170}, {21, 120, kRed, "30位まであと -0.00s", 1}}, -1, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run(false);
    if (!c.stored.empty()) WriteRankingFile(c.stored);
    const std::string before = FileBytes(kRankingFile);
    run.StartUp();
    FinishRace(run, c.clock);
    char timeText[64];
    std::snprintf(timeText, sizeof timeText, "タイム：%.2f秒", c.clock);
    std::vector<Line> texts = {TimeLine(timeText)};
    texts.insert(texts.end(), c.texts.begin(), c.texts.end());
    SetWidths(run, texts);
    run.kit.HoldKey(kKeyBackspace, 3, 3);
    run.RunToFrame(3);

    EXPECT_THAT(ResultPart(run, 1), ElementsAreArray(ResultLines(run, 1, 1, texts, false)));
    EXPECT_THAT(ResultPart(run, 2), ElementsAreArray(ResultLines(run, 2, 2, texts, false)));
    EXPECT_THAT(ResultPart(run, 3), ElementsAreArray(ResultLines(run, 3, 3, texts, true)));
    const RaceState& r = run.ctx().race;
    EXPECT_EQ(r.raceFinished, 1);
    EXPECT_EQ(r.placeFound, c.slot >= 0 ? 1 : 0);
    EXPECT_EQ(r.placeSlot, c.slot >= 0 ? c.slot : 0);
    EXPECT_EQ(r.entryCount, c.entryCount);

    // The file: the old entries with the new time at its place, once; place 30's old entry
    // drops out of the ranking into slot 30.
    std::vector<std::pair<double, int>> expected;
    for (double t : c.stored) expected.emplace_back(t, kOtherCode);
    if (c.slot >= 0) {
      expected.insert(expected.begin() + c.slot, {c.clock, kOurCode});
      if (expected.size() > 30) expected.resize(30);
    }
    const TimeRanking stored = ReadFile(run.Path(kRankingFile));
    EXPECT_THAT(PlacesOf(stored), ElementsAreArray(expected));
    if (c.slot >= 0 && c.stored.size() == 30) {
      EXPECT_EQ(stored.rankTime[30], c.stored[29]);
    }
    if (c.slot < 0) {
      EXPECT_EQ(FileBytes(run.Path(kRankingFile)), before);
    }
  }
}

TEST(Result, VeilRisesAndThePromptPulsesWhileWaiting) {
  GameRun run;
  FinishRace(run, 50.0);
  run.RunToFrame(150);
  std::vector<int> veil, prompt;
  for (int f = 1; f <= 150; ++f) {
    const std::vector<std::string> part = ResultPart(run, f);
    ASSERT_GE(part.size(), 4u) << "frame " << f;
    int mode = 0, parameter = 0;
    ASSERT_EQ(std::sscanf(part[0].c_str(), "SetBlendMode %d, %d", &mode, &parameter), 2);
    EXPECT_EQ(mode, 1);
    veil.push_back(parameter);
    ASSERT_EQ(std::sscanf(part[part.size() - 3].c_str(), "SetBlendMode %d, %d", &mode, &parameter),
              2);
    EXPECT_EQ(mode, 2);
    prompt.push_back(parameter);
    EXPECT_EQ(VeilParameter(f), veil.back()) << "frame " << f;
    EXPECT_EQ(PromptParameter(f), prompt.back()) << "frame " << f;
  }
  EXPECT_EQ(std::vector<int>(veil.begin(), veil.begin() + 3), (std::vector<int>{20, 38, 55}));
  // The shade tends to 0.8 from below: the parameter settles at 203 and never reaches 204.
  EXPECT_EQ(veil[59], 203);
  EXPECT_EQ(veil[149], 203);
  EXPECT_EQ(*std::max_element(veil.begin(), veil.end()), 203);
  // Invisible and full strength once every 72 frames.
  EXPECT_EQ(prompt[17], 255);  // 90 degrees
  EXPECT_EQ(prompt[53], 0);    // 270 degrees
  EXPECT_EQ(prompt[17 + 72], 255);
  EXPECT_EQ(prompt[53 + 72], 0);
  // Nothing left the screen without Backspace.
  EXPECT_EQ(run.ctx().screenState, kRace);
  EXPECT_EQ(run.ctx().race.placingDone, 1);
}

TEST(Result, RetirementShowsOnlyRetireAndStoresNothing) {
  GameRun run(false);
  WriteRankingFile({40, 41, 42, 43, 44});
  const std::string before = FileBytes(kRankingFile);
  run.StartUp();
  GameContext& ctx = run.ctx();
  ctx.screenState = kRace;
  ctx.playerCode = kOurCode;
  std::strcpy(ctx.playerCodeText, "C");
  RaceState& r = ctx.race;
  r.ballCount = 0;
  r.carPos = MakeVec3(15, 10, -20);  // off the course sideways in the start area
  r.heading = kStraight;
  r.speed = 3.0;
  r.raceClock = 0.0;
  EndRace(ctx);
  const std::vector<Line> texts = {{50, 270, kWhite, "リタイア", 81}};
  SetWidths(run, texts);
  run.RunToFrame(1);
  EXPECT_THAT(ResultPart(run, 1), ElementsAreArray(ResultLines(run, 1, 1, texts, false)));
  EXPECT_EQ(r.raceFinished, 0);

  // The car rolls on over the start line while the result is shown.
  r.carPos.z = 50.0f;
  run.RunToFrame(2);
  EXPECT_THAT(ResultPart(run, 2), ElementsAreArray(ResultLines(run, 2, 2, texts, false)));
  EXPECT_EQ(r.started, 1);

  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::filesystem::last_write_time(run.Path(kRankingFile), old);
  run.kit.HoldKey(kKeyBackspace, 3, 3);
  run.RunToFrame(3);
  EXPECT_THAT(ResultPart(run, 3), ElementsAreArray(ResultLines(run, 3, 3, texts, true)));
  EXPECT_EQ(FileBytes(run.Path(kRankingFile)), before);
  EXPECT_GT(std::filesystem::last_write_time(run.Path(kRankingFile)), old);  // written again
  EXPECT_EQ(ctx.screenState, kTitle);
}

TEST(Result, BackspaceHeldWhenTheRaceEndsLeavesInTheFirstResultFrame) {
  GameRun run;
  FinishRace(run, 95.5);
  const std::vector<Line> texts = {TimeLine("タイム：95.50秒"), {50, 180, kWhite, "1位/1位中", 171}};
  SetWidths(run, texts);
  run.kit.HoldKey(kKeyBackspace, 1);
  run.RunToFrame(1);
  EXPECT_THAT(ResultPart(run, 1), ElementsAreArray(ResultLines(run, 1, 1, texts, true)));
  EXPECT_EQ(run.kit.CountCalls(1, "DrawRectangle"), 2);  // the sky and one veil
  EXPECT_EQ(run.ctx().screenState, kTitle);
  const TimeRanking stored = ReadFile(run.Path(kRankingFile));
  EXPECT_THAT(PlacesOf(stored), ElementsAreArray({std::make_pair(95.5, kOurCode)}));
  // The title takes over from the next frame; the held key does not leave twice.
  run.RunToFrame(3);
  EXPECT_EQ(run.kit.AllCalls("StopSound").size(), 1u);
  EXPECT_THAT(PlacesOf(ReadFile(run.Path(kRankingFile))),
              ElementsAreArray({std::make_pair(95.5, kOurCode)}));
}

TEST(Result, TimeStoredByAnotherPcMeanwhileIsKeptAndOursStoredOnce) {
  GameRun run(false);
  WriteRankingFile({40, 41, 42, 43, 44});
  run.StartUp();
  FinishRace(run, 41.5);
  const std::vector<Line> texts = {TimeLine("タイム：41.50秒"),
                                   {50, 180, kWhite, "3位/6位中", 171},
                                   {21, 120, kGreen, "2位まであと -0.50s", 203}};
  SetWidths(run, texts);
  run.RunToFrame(1);
  // Another PC stores 39.0 for "G" while the result is shown.
  WriteRankingFile({39, 40, 41, 42, 43, 44}, 7);
  run.kit.HoldKey(kKeyBackspace, 2, 2);
  run.RunToFrame(2);
  // The placing shown stays the one worked out at the end of the race.
  EXPECT_THAT(ResultPart(run, 2), ElementsAreArray(ResultLines(run, 2, 2, texts, true)));
  const std::vector<std::pair<double, int>> expected = {
      {39, 7}, {40, 7}, {41, 7}, {41.5, kOurCode}, {42, 7}, {43, 7}, {44, 7}};
  EXPECT_THAT(PlacesOf(ReadFile(run.Path(kRankingFile))), ElementsAreArray(expected));
  EXPECT_THAT(PlacesOf(run.ctx().ranking), ElementsAreArray(expected));
}

TEST(Result, UnreadableFileAtLeavingGetsTheRaceEndInsertionOnce) {
  enum class Damage { Missing, Empty, Short };
  for (Damage d : {Damage::Missing, Damage::Empty, Damage::Short}) {
    SCOPED_TRACE(static_cast<int>(d));
    GameRun run(false);
    WriteRankingFile({40, 41, 42, 43, 44});
    run.StartUp();
    FinishRace(run, 41.5);
    run.RunToFrame(1);
    const std::string path = run.Path(kRankingFile);
    std::filesystem::remove(path);
    if (d != Damage::Missing) {
      std::ofstream out(path, std::ios::binary);
      out << std::string(d == Damage::Empty ? 0 : 100, '\x7f');
    }
    run.kit.HoldKey(kKeyBackspace, 2, 2);
    run.RunToFrame(2);
    EXPECT_EQ(run.ctx().screenState, kTitle);
    const std::vector<std::pair<double, int>> expected = {
        {40, kOtherCode}, {41, kOtherCode}, {41.5, kOurCode}, {42, kOtherCode}, {43, kOtherCode},
        {44, kOtherCode}};
    EXPECT_THAT(PlacesOf(ReadFile(path)), ElementsAreArray(expected));
  }
}

TEST(Result, RankingPathThatCannotBeUsedChangesNothingButTheScreen) {
  GameRun run(false);
  std::filesystem::create_directory(kRankingFile);
  run.StartUp();
  FinishRace(run, 60.0);
  const std::vector<Line> texts = {TimeLine("タイム：60.00秒"), {50, 180, kWhite, "1位/1位中", 171}};
  SetWidths(run, texts);
  run.kit.HoldKey(kKeyBackspace, 2, 2);
  run.RunToFrame(3);
  EXPECT_THAT(ResultPart(run, 1), ElementsAreArray(ResultLines(run, 1, 1, texts, false)));
  EXPECT_EQ(run.ctx().screenState, kTitle);
  EXPECT_TRUE(std::filesystem::is_directory(run.Path(kRankingFile)));
  // The table in memory keeps the time.
  EXPECT_THAT(PlacesOf(run.ctx().ranking), ElementsAreArray({std::make_pair(60.0, kOurCode)}));
}

TEST(Result, LeavingResetsTheRaceAndKeepsWhatCarriesOver) {
  GameRun run;
  GameContext& ctx = run.ctx();
  FinishRace(run, 52.0);
  RaceState& r = ctx.race;
  r.paused = 1;  // paused while the result shows: Backspace still leaves
  r.steerRate = 0.02;
  r.engineLevel = 0.7;
  r.goFade = 0.3;
  r.hitFlash = 50.0;
  r.pauseMute = 0.5;
  r.chimePlayed[4] = 1;
  ctx.cameraYaw = 1.25f;
  run.RunToFrame(2);
  const double blinkBefore = ctx.blinkPhase;
  run.kit.HoldKey(kKeyBackspace, 3, 3);
  run.RunToFrame(3);

  // Reset for the next race.
  EXPECT_EQ(ctx.fadeFrames, 0);
  EXPECT_EQ(ctx.confirmPending, 0);
  EXPECT_EQ(ctx.screenState, kTitle);
  EXPECT_EQ(ctx.fade, 0.0);
  EXPECT_EQ(r.raceClock, 0.0);
  EXPECT_EQ(r.speed, 0.0);
  EXPECT_EQ(r.raceEnded, 0);
  EXPECT_EQ(r.placingDone, 0);
  EXPECT_EQ(r.resultShade, 0.0);
  EXPECT_EQ(K::V(r.carPos), "(500, 0, 0)");
  EXPECT_EQ(r.heading, kStraight);
  EXPECT_EQ(r.started, 0);
  EXPECT_THAT(std::vector<int>(r.chimePlayed, r.chimePlayed + 5),
              ElementsAreArray({0, 0, 0, 0, 1}));
  EXPECT_EQ(r.paused, 0);
  EXPECT_EQ(r.pauseOverlay, 0.0);
  EXPECT_THAT(run.kit.Calls(3, "StopSound"),
              ElementsAreArray({"StopSound " + I(ctx.assets.engineSound)}));
  EXPECT_DOUBLE_EQ(ctx.blinkPhase, blinkBefore + 0.34906585039886556);

  // Kept: the result's own values, the prompt's phase and what the driving carries over.
  EXPECT_EQ(r.raceFinished, 1);
  EXPECT_EQ(r.placeFound, 1);
  EXPECT_EQ(r.placeSlot, 0);
  EXPECT_EQ(r.entryCount, 0);
  EXPECT_DOUBLE_EQ(r.bretPhase, 3 * 0.08726646259971639);
  EXPECT_EQ(r.steerRate, 0.02);
  EXPECT_EQ(r.engineLevel, 0.7);
  EXPECT_EQ(r.gear, 1);
  EXPECT_EQ(r.prevGear, 1);
  EXPECT_DOUBLE_EQ(r.goFade, 0.3 * 0.95 * 0.95 * 0.95);
  EXPECT_DOUBLE_EQ(r.hitFlash, 50.0 * 0.93 * 0.93 * 0.93);
  EXPECT_GT(r.pauseMute, 0.0);
  EXPECT_EQ(ctx.cameraYaw, 1.25f);  // paused: the camera stood still
}

TEST(Result, SecondResultStartsItsVeilAfreshAndContinuesThePromptPhase) {
  GameRun run;
  FinishRace(run, 70.0);
  run.kit.HoldKey(kKeyBackspace, 3, 3);
  run.RunToFrame(4);  // frame 4 is the title
  ASSERT_EQ(run.ctx().screenState, kTitle);
  FinishRace(run, 65.0);
  const std::vector<Line> texts = {TimeLine("タイム：65.00秒"), {50, 180, kWhite, "1位/2位中", 171}};
  SetWidths(run, texts);
  run.RunToFrame(5);
  // The first result ran three frames, so the prompt goes on with its fourth.
  EXPECT_THAT(ResultPart(run, 5), ElementsAreArray(ResultLines(run, 1, 4, texts, false)));
  EXPECT_THAT(PlacesOf(run.ctx().ranking),
              ElementsAreArray({std::make_pair(65.0, kOurCode), std::make_pair(70.0, kOurCode)}));
}

// The game ends on the result screen, before the player leaves it (the window closed; SIGTERM,
// SIGINT, a hang-up and a lost display all end the game the same way): the finished time is
// stored all the same, once; a retirement leaves the file as it was. With the ranking out of
// reach, the time goes into a rescue file that one line names.
TEST(Result, AGameEndedOnTheResultKeepsItsTime) {
  struct Case {
    const char* name;
    double clock;  // 0: a retirement
    bool reachable;
  };
  const Case cases[] = {{"finished", 41.5, true},
                        {"retired", 0.0, true},
                        {"finished, the ranking out of reach", 41.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run(false);
    WriteRankingFile({40, 41, 42});
    const std::string before = FileBytes(kRankingFile);
    run.StartUp();
    FinishRace(run, c.clock);
    if (c.clock == 0.0) run.ctx().race.carPos.z = -10.0f;  // still in the start area
    run.RunToFrame(2);
    ASSERT_EQ(run.ctx().race.raceEnded, 1);
    if (!c.reachable) {
      // Something that is no file takes the ranking's name: no store can ever go there.
      std::filesystem::remove(kRankingFile);
      std::filesystem::create_directory(kRankingFile);
    }
    run.kit.CloseWindowAtFrame(3);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(run.RunToFrame(3));
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.clock == 0.0) {
      EXPECT_EQ(FileBytes(kRankingFile), before);
    } else if (c.reachable) {
      const std::vector<std::pair<double, int>> expected = {
          {40, kOtherCode}, {41, kOtherCode}, {41.5, kOurCode}, {42, kOtherCode}};
      EXPECT_THAT(PlacesOf(ReadFile(run.Path(kRankingFile))), ElementsAreArray(expected));
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find("41.50 s (C)"), std::string::npos) << said;
      EXPECT_NE(said.find("rescue-"), std::string::npos) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
  }
}

}  // namespace
