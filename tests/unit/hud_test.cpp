// hud_test.cpp -- the heads-up display: clock, progress, speed, wheel, bar, gear, best time,
// time of day, READY and GO, hit flash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/spherical.h"
#include "race/race_steps.h"
#include "race_test_helpers.h"
#include "recording_kit.h"
#include "test_support.h"

namespace {

using K = RecordingKit;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Equals -kPi / 2 in the digits used here. Its cosine is tiny but not exactly 0, so SceneLines
// works the cosine out for the light's direction instead of writing 0.
constexpr double kStraight = -1.570796326794895;
constexpr double kPi = 3.14159265358979;

// These four builders must give the recorder's text character for character, since the tests
// compare whole strings. Numbers go through K::Num, which prints 1.0 as "1"; the last two values
// are the same for every image of the HUD.
std::string Image(int x, int y, double scale, double angle, int image) {
  return "DrawImageRotated " + I(x) + ", " + I(y) + ", " + K::Num(scale) + ", " + K::Num(angle) +
         ", " + I(image) + ", 1, 0";
}
std::string Blend(int mode, int parameter) {
  return "SetBlendMode " + I(mode) + ", " + I(parameter);
}
// The recorder logs the width it returned as well, so an expected line needs the same width that
// the test gave to SetTextWidth.
std::string Measure(int font, const std::string& text, int width) {
  return "MeasureFormattedText " + I(font) + ", \"" + text + "\" -> " + I(width);
}
std::string White(int x, int y, int font, const std::string& text) {
  return "DrawFormattedText " + I(x) + ", " + I(y) + ", 0xffffff, " + I(font) + ", \"" + text +
         "\"";
}

// A race under way with no balls; the player's code is "C".
void PutCarOnCourse(GameRun& run, Vec3 pos) {
  GameContext& ctx = run.ctx();
  ctx.screenState = kRace;
  ctx.timeOfDay = kDaytime;
  // The code and its letter are two separate fields, and the HUD line is expected to show the
  // letter, so both are set and must agree: 3 is "C", as 1 is "A" and 26 is "Z".
  ctx.playerCode = 3;
  std::strcpy(ctx.playerCodeText, "C");
  RaceState& r = ctx.race;
  r.ballCount = 0;
  r.carPos = pos;
  r.heading = kStraight;
  r.gear = r.prevGear = 1;
}

// The loop head, sky and 3D scene of a race frame with no balls, the car standing at car.
std::vector<std::string> SceneLines(GameContext& ctx, Vec3 car, const char* sky, bool camera) {
  const Assets& a = ctx.assets;
  const std::string c = I(a.carModel), map = I(a.shadowMap), spot = I(a.spotLight);
  std::vector<std::string> lines = {"PresentFrame -> 0", "ProcessWindowMessages -> 0",
                                    "ClearFrame -> 0", Blend(0, 0),
                                    std::string("DrawRectangle 0, 0, 1000, 600, ") + sky + ", 1"};
  // The frame started at the line sets the camera and the paused one does not, so the caller says
  // which list it expects.
  if (camera) {
    // The float and double steps matter because the result is compared as printed text. Here
    // (kStraight + kPi) / 9 is about 0.1745, cut to float, and 0.9 of that is about 0.1571, cut to
    // float again.
    const float yaw = static_cast<float>(static_cast<double>(static_cast<float>(
                                             (kStraight + kPi) / 9.0)) * 0.9);
    lines.push_back("SetCameraLookAt " + K::V(SphericalOffset(yaw, 1.3962634015954623, 1000.0, car)) +
                    ", " + K::V(car));
  }
  // The order is part of the check: the car is drawn once inside the shadow map pass and again
  // after the stage, while the map is in use. The map stays in use through the HUD; the
  // whole-frame tests end with the line that sets it to -1.
  const std::vector<std::string> scene = {
      "SetModelPosition " + c + ", " + K::V(car),
      "SetModelRotation " + c + ", (0, " + K::Numf(static_cast<float>(kStraight)) + ", 0)",
      "SetModelScale " + c + ", (0.1, 0.1, 0.1)",
      "SetLightPosition " + spot + ", " + K::V(MakeVec3(car.x, car.y + 20, car.z)),
      "SetLightDirection " + spot + ", (" + K::Numf(static_cast<float>(std::cos(kStraight))) +
          ", -0.3, 1)",
      "BeginShadowMapPass " + map,
      "DrawModel " + c,
      "EndShadowMapPass",
      "UseShadowMap 0, " + map,
      "DrawModel " + I(a.stageModel),
      "SetShadowArea " + map + ", " + K::V(MakeVec3(car.x - 1000, -1, car.z - 1000)) + ", " +
          K::V(MakeVec3(car.x + 1000, 300, car.z + 1000)),
      "DrawModel " + c,
  };
  lines.insert(lines.end(), scene.begin(), scene.end());
  return lines;
}

// Runs the HUD's steps alone on the state as it stands, as the race frame does, and returns
// their calls.
std::vector<std::string> HudCalls(GameRun& run) {
  // The recorder keeps adding to the current frame, so the count taken before the two steps marks
  // where their calls begin. That lets a test call this several times on one run and get only the
  // latest calls each time.
  const int frame = run.kit.frame();
  const size_t before = run.kit.Calls(frame).size();
  // The fade comes before the drawing, so what is drawn has already faded once: a goFade of 1.0
  // shows as 0.95 x 255 = 242, not 255.
  FadeHudFlashes(run.ctx());
  DrawHud(run.ctx());
  const std::vector<std::string>& all = run.kit.Calls(frame);
  return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
}

// The lines of calls that start with head.
std::vector<std::string> Starting(const std::vector<std::string>& calls, const std::string& head) {
  std::vector<std::string> out;
  for (const std::string& line : calls) {
    // Searching backwards from position 0 can only match at the very start, so this is a plain
    // prefix test.
    if (line.rfind(head, 0) == 0) out.push_back(line);
  }
  return out;
}

TEST(Hud, WholeFrameAtTheStartPosition) {
  GameRun run;
  GameContext& ctx = run.ctx();
  const Vec3 car = MakeVec3(500, 10, -500);
  PutCarOnCourse(run, car);
  // Odd widths: the HUD halves them as integers before subtracting.
  run.kit.SetTextWidth("TIME:0.00s", 151);
  // Half of 91 is 45 as an integer, so the text starts at 900 - 45 = 855. In the same way 151
  // gives 500 - 75 = 425 and 141 gives 525 - 70 = 455.
  run.kit.SetTextWidth("CLEAR:0.00％", 91);
  run.kit.SetTextWidth("SPEED:0.00km/h", 141);
  run.RunToFrame(1);

  const Assets& a = ctx.assets;
  std::vector<std::string> expected = SceneLines(ctx, car, "0xffffff", true);
  // The marker's height is 500 - z / 25, so z = -500 puts it at 520, while the percentage is
  // already held at 0. With no time stored, the best time line shows dashes.
  const std::vector<std::string> hud = {
      Measure(a.centuryGothic40Font, "TIME:0.00s", 151),
      White(425, 10, a.centuryGothic40Font, "TIME:0.00s"),
      Measure(a.meiryo18Font, "CLEAR:0.00％", 91),  // z = -500 is held at 0
      White(855, 50, a.meiryo18Font, "CLEAR:0.00％"),
      Measure(a.meiryo18Font, "SPEED:0.00km/h", 141),
      White(455, 546, a.meiryo18Font, "SPEED:0.00km/h"),
      Blend(10, 255),
      Image(150, 480, 0.2, 0.0, a.wheelImage),
      Blend(2, 255),
      Image(900, 300, 1.0, 0.0, a.lImage),
      Image(898, 520, 1.0, 0.0, a.cImage),  // below the start line's 500
      Image(800, 510, 1.0, 0.0, a.gearImages[1]),
      Blend(0, 0),
      White(10, 10, a.meiryo18Font, "YOURCODE:C 最速タイム:--：-----秒"),
      White(900, 10, a.meiryo18Font, "昼"),
      Blend(2, 204),
      Image(500, 180, 1.0, 0.0, a.readyImage),
      Blend(2, 0),
      Image(700, 180, 0.8, 0.0, a.colImage),
      "UseShadowMap 0, -1",
  };
  expected.insert(expected.end(), hud.begin(), hud.end());
  // The match is exact in order and in number, so one extra, lost or moved call anywhere in the
  // frame fails the test.
  EXPECT_THAT(RaceOutput(run, ctx, 1), ElementsAreArray(expected));
}

TEST(Hud, WholeFrameMidRace) {
  // Built without starting up, so that the ranking file can be written first and StartUp finds it
  // there.
  GameRun run(false);
  {
    TimeRanking best;
    FillEmptyRanking(best);
    best.rankTime[0] = 45.678;
    best.rankCode[0] = 5;
    // The player's own time is in second place on purpose: the expected line names E and 45.68,
    // which shows that the HUD takes place one and not the player's best.
    best.rankTime[1] = 47.0;
    best.rankCode[1] = 3;
    ASSERT_TRUE(WriteRanking(best, kRankingFile));
  }
  run.StartUp();
  GameContext& ctx = run.ctx();
  const Vec3 car = MakeVec3(300, 10, 2512);
  PutCarOnCourse(run, car);
  // Must follow PutCarOnCourse, which sets daytime; the same goes for the race fields below that
  // it also fills in.
  ctx.timeOfDay = kMidnight;
  RaceState& r = ctx.race;
  r.started = 1;
  r.chimePlayed[0] = 1;
  r.raceClock = 12.34;
  r.speed = 12.34;
  r.steerRate = 0.01;
  r.gear = r.prevGear = 2;
  r.goFade = 0.5;
  r.hitFlash = 100.0;
  r.paused = 1;  // holds the car, clock and speed still for the frame
  // The widths are odd again, so each half is cut: 173 gives 500 - 86 = 414, 97 gives 900 - 48 =
  // 852 and 133 gives 525 - 66 = 459.
  run.kit.SetTextWidth("TIME:12.34s", 173);
  run.kit.SetTextWidth("CLEAR:25.12％", 97);
  run.kit.SetTextWidth("SPEED:12.34km/h", 133);
  run.RunToFrame(1);

  const Assets& a = ctx.assets;
  // Midnight brings the black sky, and the paused frame has no camera call.
  std::vector<std::string> expected = SceneLines(ctx, car, "0x000000", false);
  const std::vector<std::string> head = {
      Measure(a.centuryGothic40Font, "TIME:12.34s", 173),
      White(414, 10, a.centuryGothic40Font, "TIME:12.34s"),
      Measure(a.meiryo18Font, "CLEAR:25.12％", 97),
      White(852, 50, a.meiryo18Font, "CLEAR:25.12％"),
      Measure(a.meiryo18Font, "SPEED:12.34km/h", 133),
      White(459, 546, a.meiryo18Font, "SPEED:12.34km/h"),
      Blend(10, 255),
      Image(150, 480, 0.2, 0.01 * 40.0, a.wheelImage),
      Blend(2, 255),
  };
  expected.insert(expected.end(), head.begin(), head.end());
  // A speed of 12.34 gives 20 pieces of the bar, 15 pixels apart, the first at x = 300 and the
  // last at 585.
  for (int i = 0; i < 20; ++i) expected.push_back(Image(300 + 15 * i, 510, 1.0, 0.0, a.sImage));
  const std::vector<std::string> tail = {
      Image(900, 300, 1.0, 0.0, a.lImage),
      Image(898, 399, 1.0, 0.0, a.cImage),  // 500 - 100.48
      Image(800, 510, 1.0, 0.0, a.gearImages[2]),
      Blend(0, 0),
      White(10, 10, a.meiryo18Font, "YOURCODE:C 最速タイム:E：45.68秒"),
      White(900, 10, a.meiryo18Font, "真夜中"),
      Blend(2, 121),  // 0.5 x 0.95 x 255
      Image(500, 180, 1.0, 0.0, a.goImage),
      Blend(2, 93),
      // The flash of 93 rocks to 93 x cos 93 (radians) tenths of a degree.
      Image(700, 180, 0.8, 0.05152363663119678, a.colImage),
      "UseShadowMap 0, -1",
  };
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_THAT(RaceOutput(run, ctx, 1), ElementsAreArray(expected));
  // The race is paused, yet both values have moved by one step: 0.5 x 0.95 and 100 x 0.93. The
  // pause does not stop the flashes from fading.
  EXPECT_DOUBLE_EQ(r.goFade, 0.475);
  EXPECT_DOUBLE_EQ(r.hitFlash, 93.0);
}

TEST(Hud, ClearTextIsHeldToTheCourseButTheMarkerIsNot) {
  struct Case {
    float z;
    const char* clear;
    int markerY;
  };
  // The text is z / 100 held between 0 and 100, while the marker follows 500 - z / 25 with no
  // limit. At z = 12000 the text stays at 100.00 but the marker climbs on to 20; at z = -1100 it
  // sinks to 544.
  const Case cases[] = {
      {-1100.0f, "CLEAR:0.00％", 544},  {-500.0f, "CLEAR:0.00％", 520},
      {0.0f, "CLEAR:0.00％", 500},      {2500.0f, "CLEAR:25.00％", 400},
      {9999.0f, "CLEAR:99.99％", 100},  {10000.0f, "CLEAR:100.00％", 100},
      {10500.0f, "CLEAR:100.00％", 80}, {12000.0f, "CLEAR:100.00％", 20},
  };
  for (const Case& c : cases) {
    GameRun run;
    PutCarOnCourse(run, MakeVec3(500, 10, c.z));
    // A width of 120 puts the text at 900 - 60 = 840, which the prefix below relies on to pick out
    // this one line.
    run.kit.SetTextWidth(c.clear, 120);
    const std::vector<std::string> calls = HudCalls(run);
    const Assets& a = run.ctx().assets;
    EXPECT_THAT(Starting(calls, "DrawFormattedText 840, 50,"),
                ElementsAreArray({White(840, 50, a.meiryo18Font, c.clear)}))
        << "z " << c.z;
    EXPECT_THAT(Starting(calls, "DrawImageRotated 898,"),
                ElementsAreArray({Image(898, c.markerY, 1.0, 0.0, a.cImage)}))
        << "z " << c.z;
  }
}

TEST(Hud, SpeedTextAndBar) {
  struct Case {
    double speed;
    const char* text;
    int pieces;
  };
  // The counts fit one piece for each full 0.6 of speed: 17.9 / 0.6 is 29.8 and gives 29, 0.9
  // gives 1, 0.5 gives none. A negative speed is printed with its sign but draws no bar.
  const Case cases[] = {
      {17.9, "SPEED:17.90km/h", 29}, {12.0, "SPEED:12.00km/h", 20}, {0.9, "SPEED:0.90km/h", 1},
      {0.5, "SPEED:0.50km/h", 0},    {0.0, "SPEED:0.00km/h", 0},    {-5.0, "SPEED:-5.00km/h", 0},
  };
  for (const Case& c : cases) {
    GameRun run;
    PutCarOnCourse(run, MakeVec3(500, 10, 100));
    run.ctx().race.speed = c.speed;
    run.kit.SetTextWidth(c.text, 150);
    const std::vector<std::string> calls = HudCalls(run);
    const Assets& a = run.ctx().assets;
    EXPECT_THAT(Starting(calls, "DrawFormattedText 450, 546,"),
                ElementsAreArray({White(450, 546, a.meiryo18Font, c.text)}));
    std::vector<std::string> bar;
    for (int i = 0; i < c.pieces; ++i) bar.push_back(Image(300 + 15 * i, 510, 1.0, 0.0, a.sImage));
    // Wheel, bar, column, marker, gear, READY and flash: nothing else is drawn.
    EXPECT_EQ(Starting(calls, "DrawImageRotated ").size(), 6u + bar.size()) << c.speed;
    std::vector<std::string> drawn;
    for (const std::string& line : calls) {
      // The gear image is drawn at the same height with the same scale and angle, so the image
      // number is needed to tell the bar's pieces from it.
      if (line.find(", 510, 1, 0, " + I(a.sImage) + ", 1, 0") != std::string::npos) drawn.push_back(line);
    }
    EXPECT_THAT(drawn, ElementsAreArray(bar)) << "speed " << c.speed;
    if (c.pieces == 29) {
      EXPECT_EQ(drawn.back(), Image(720, 510, 1.0, 0.0, a.sImage));
    }
  }
}

TEST(Hud, TextsAreCentredWithTheWidthHalvedAsAnInteger) {
  struct Case {
    int width;
    int timeX, clearX, speedX;
  };
  // The centres are 500, 900 and 525. Width 99 is halved to 49 and gives 451; halving it as a real
  // number would give 450.5. Width 1 moves nothing, and 1203 gives 500 - 601 = -101: a text too
  // wide for the screen starts left of it and is not held at 0.
  const Case cases[] = {
      {100, 450, 850, 475}, {101, 450, 850, 475}, {99, 451, 851, 476},
      {1, 500, 900, 525},   {0, 500, 900, 525},   {1203, -101, 299, -76},
  };
  for (const Case& c : cases) {
    GameRun run;
    PutCarOnCourse(run, MakeVec3(500, 10, 5000));
    run.kit.SetTextWidth("TIME:0.00s", c.width);
    run.kit.SetTextWidth("CLEAR:50.00％", c.width);
    run.kit.SetTextWidth("SPEED:0.00km/h", c.width);
    const std::vector<std::string> texts = Starting(HudCalls(run), "DrawFormattedText");
    // Clock, progress, speed, the code with the best time, and the time of day, in that order; the
    // indexes below depend on it.
    ASSERT_EQ(texts.size(), 5u);
    const Assets& a = run.ctx().assets;
    EXPECT_EQ(texts[0], White(c.timeX, 10, a.centuryGothic40Font, "TIME:0.00s")) << c.width;
    EXPECT_EQ(texts[1], White(c.clearX, 50, a.meiryo18Font, "CLEAR:50.00％")) << c.width;
    EXPECT_EQ(texts[2], White(c.speedX, 546, a.meiryo18Font, "SPEED:0.00km/h")) << c.width;
  }
}

TEST(Hud, WheelTurnsFortyTimesTheSteeringRateInInvertedColours) {
  for (double rate : {0.05, -0.05, 0.0, 0.0123}) {
    GameRun run;
    PutCarOnCourse(run, MakeVec3(500, 10, 100));
    run.ctx().race.steerRate = rate;
    const std::vector<std::string> calls = HudCalls(run);
    const std::string wheel = Image(150, 480, 0.2, rate * 40.0, run.ctx().assets.wheelImage);
    const auto at = std::find(calls.begin(), calls.end(), wheel);
    ASSERT_NE(at, calls.end()) << rate;
    // The blend mode has to be set directly before the wheel; any call between the two would make
    // this fail.
    EXPECT_EQ(*(at - 1), Blend(10, 255));
  }
  // The loop multiplies by 40 just as it expects the HUD to, so this case states the result as a
  // plain number: 0.05 x 40 = 2. It also shows that only one image is drawn at x = 150.
  GameRun run;
  PutCarOnCourse(run, MakeVec3(500, 10, 100));
  run.ctx().race.steerRate = 0.05;
  EXPECT_THAT(Starting(HudCalls(run), "DrawImageRotated 150,"),
              ElementsAreArray({Image(150, 480, 0.2, 2.0, run.ctx().assets.wheelImage)}));
}

TEST(Hud, GearImageOfEachGearAndNothingForAGearWithoutOne) {
  GameRun run;
  PutCarOnCourse(run, MakeVec3(500, 10, 100));
  const Assets& a = run.ctx().assets;
  struct Case {
    int gear;
    int image;
  };
  // Gears 0 to 9 have a place in gearImages. For any other value the draw call is still made, with
  // image -1, and the array is not read out of its range.
  const Case cases[] = {{1, a.gearImages[1]}, {2, a.gearImages[2]}, {3, a.gearImages[3]},
                        {0, a.gearImages[0]}, {9, a.gearImages[9]}, {10, -1},
                        {-1, -1},             {123456, -1}};
  // If the two images had the same number, the cases below could not tell a right gear from a
  // wrong one.
  EXPECT_NE(a.gearImages[1], a.gearImages[2]);
  for (const Case& c : cases) {
    run.ctx().race.gear = c.gear;
    EXPECT_THAT(Starting(HudCalls(run), "DrawImageRotated 800,"),
                ElementsAreArray({Image(800, 510, 1.0, 0.0, c.image)}))
        << "gear " << c.gear;
  }
}

TEST(Hud, BestTimeLineShowsTheHolderOfPlaceOne) {
  struct Case {
    double time;
    int code;
    const char* line;
  };
  const Case cases[] = {
      {99999.0, 30, "YOURCODE:C 最速タイム:--：-----秒"},
      {99999.0, 7, "YOURCODE:C 最速タイム:--：-----秒"},  // an empty slot's code is not looked at
      {45.678, 5, "YOURCODE:C 最速タイム:E：45.68秒"},
      {30.0, 3, "YOURCODE:C 最速タイム:C：30.00秒"},
      {61.25, 26, "YOURCODE:C 最速タイム:Z：61.25秒"},
      {50.0, 1, "YOURCODE:C 最速タイム:A：50.00秒"},
      {50.0, 0, "YOURCODE:C 最速タイム:--：50.00秒"},
      {50.0, 27, "YOURCODE:C 最速タイム:??：50.00秒"},  // only a damaged file holds these
      {50.0, -4, "YOURCODE:C 最速タイム:??：50.00秒"},
      {50.0, 2000000000, "YOURCODE:C 最速タイム:??：50.00秒"},
  };
  for (const Case& c : cases) {
    GameRun run;
    PutCarOnCourse(run, MakeVec3(500, 10, 100));
    // Another PC stored this place 1; the game reads it as the title's re-read does.
    TimeRanking stored;
    FillEmptyRanking(stored);
    stored.rankTime[0] = c.time;
    stored.rankCode[0] = c.code;
    ASSERT_TRUE(WriteRanking(stored, run.Path(kRankingFile).c_str()));
    // The run has already started up, so the file just written reaches the board only through this
    // read.
    ASSERT_TRUE(run.ctx().rankingFile.Read());
    EXPECT_THAT(Starting(HudCalls(run), "DrawFormattedText 10, 10,"),
                ElementsAreArray({White(10, 10, run.ctx().assets.meiryo18Font, c.line)}))
        << c.time << " " << c.code;
  }
}

TEST(Hud, TimeOfDayName) {
  // Indexed by the TimeOfDay value itself, so the order must follow the enum. The 6 tried further
  // down is the first index past this table.
  const char* names[] = {"ランダム", "早朝", "昼", "夕方", "真夜中", "明け方"};
  GameRun run;
  PutCarOnCourse(run, MakeVec3(500, 10, 100));
  for (int t = kEarlyMorning; t <= kDawn; ++t) {
    run.ctx().timeOfDay = static_cast<TimeOfDay>(t);
    EXPECT_THAT(Starting(HudCalls(run), "DrawFormattedText 900, 10,"),
                ElementsAreArray({White(900, 10, run.ctx().assets.meiryo18Font, names[t])}));
  }
  for (int t : {6, 9, 10, -1}) {  // no such time of day: an empty name, never a crash
    run.ctx().timeOfDay = static_cast<TimeOfDay>(t);
    EXPECT_THAT(Starting(HudCalls(run), "DrawFormattedText 900, 10,"),
                ElementsAreArray({White(900, 10, run.ctx().assets.meiryo18Font, "")}));
  }
}

TEST(Hud, ReadyBeforeTheStartLineNothingAfterAnEarlyEndGoAfterwards) {
  struct Case {
    int started, ended;
    std::vector<std::string> (*expect)(const Assets&);
  };
  // The expected lines are made by functions because the image numbers are known only once a run
  // has loaded its assets. READY is drawn at a fixed 204, whatever goFade holds; GO is drawn at
  // 0.95 x 255, cut to 242, and an ended race does not take it away.
  const Case cases[] = {
      {0, 0, [](const Assets& a) { return std::vector<std::string>{Blend(2, 204), Image(500, 180, 1.0, 0.0, a.readyImage)}; }},
      {0, 1, [](const Assets&) { return std::vector<std::string>{}; }},
      {1, 0, [](const Assets& a) { return std::vector<std::string>{Blend(2, 242), Image(500, 180, 1.0, 0.0, a.goImage)}; }},
      {1, 1, [](const Assets& a) { return std::vector<std::string>{Blend(2, 242), Image(500, 180, 1.0, 0.0, a.goImage)}; }},
  };
  for (const Case& c : cases) {
    GameRun run;
    PutCarOnCourse(run, MakeVec3(500, 10, 100));
    RaceState& r = run.ctx().race;
    r.started = c.started;
    r.raceEnded = c.ended;
    r.goFade = 1.0;
    const std::vector<std::string> calls = HudCalls(run);
    // Between the time-of-day name and the hit flash's blend setting.
    const auto from = std::find_if(calls.begin(), calls.end(), [](const std::string& l) {
      return l.rfind("DrawFormattedText 900, 10,", 0) == 0;
    });
    ASSERT_NE(from, calls.end());
    // The name's line and the two calls of the hit flash make three; with fewer, the range taken
    // below would end before it begins.
    ASSERT_GE(calls.end() - from, 3);
    EXPECT_THAT(std::vector<std::string>(from + 1, calls.end() - 2),
                ElementsAreArray(c.expect(run.ctx().assets)))
        << "started " << c.started << " ended " << c.ended;
    // The fade only runs once the race has started, so GO begins at full strength however long
    // READY was shown.
    EXPECT_DOUBLE_EQ(r.goFade, c.started == 1 ? 0.95 : 1.0);
  }
}

TEST(Hud, GoFadesFromTheFrameAfterTheStartLine) {
  GameRun run;
  GameContext& ctx = run.ctx();
  PutCarOnCourse(run, MakeVec3(500, 10, 0.5f));  // just past the line, standing
  run.RunToFrame(1);
  const std::string ready = Image(500, 180, 1.0, 0.0, ctx.assets.readyImage);
  const std::string go = Image(500, 180, 1.0, 0.0, ctx.assets.goImage);
  // The car is already past the line, but this first frame still shows READY; GO takes over in
  // frame 2, which is why the loop works with n + 1.
  EXPECT_THAT(run.kit.Calls(1, "DrawImageRotated"), ::testing::Contains(ready));
  double fade = 1.0;
  int zeroFrame = 0;
  for (int n = 1; n <= 120; ++n) {
    const int f = n + 1;
    run.RunToFrame(f);
    // Multiplied step by step like the game's own value, so that rounding is the same where the
    // result is cut to an integer.
    fade *= 0.95;
    const std::vector<std::string>& calls = run.kit.Calls(f);
    const auto at = std::find(calls.begin(), calls.end(), go);
    ASSERT_NE(at, calls.end()) << "GO frame " << n;
    const int parameter = static_cast<int>(fade * 255.0);
    ASSERT_EQ(*(at - 1), Blend(2, parameter)) << "GO frame " << n;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), ready), 0);
    if (parameter == 0 && zeroFrame == 0) zeroFrame = n;
  }
  // The first n for which 255 x 0.95^n drops below 1: it is just above 1 at 108 and about 0.95 at
  // 109. The image goes on being drawn at strength 0, as the loop demands up to 120.
  EXPECT_EQ(zeroFrame, 109);
}

// After a ball hit the flash image fades a little every frame and rocks as it fades, by at
// most a tenth of a degree for each step of its brightness, so that it shakes hardest at once.
TEST(Hud, HitFlashFadesAndRocks) {
  GameRun run;
  GameContext& ctx = run.ctx();
  PutCarOnCourse(run, MakeVec3(500, 10, 3000));
  ctx.race.started = 1;
  ctx.race.chimePlayed[0] = 1;
  ctx.race.hitFlash = 255.0;  // as a ball hit leaves it
  const std::string flashImage = ", 0.8, ";
  // The angle in the middle of the line changes each frame, so the flash is recognised by the
  // start of its line and by this end, which holds its image number.
  const std::string tail = ", " + I(ctx.assets.colImage) + ", 1, 0";
  // Starting at 256, above any possible strength, lets the first frame pass the check that the
  // flash never gets brighter.
  int lastParameter = 256, zeroFrame = 0, turns = 0;
  double lastAngle = 0.0;
  for (int f = 1; f <= 90; ++f) {
    run.RunToFrame(f);
    const std::vector<std::string> calls = RaceOutput(run, ctx, f);
    const auto at = std::find_if(calls.begin(), calls.end(), [&](const std::string& l) {
      return l.rfind("DrawImageRotated 700, 180, 0.8, ", 0) == 0 &&
             l.size() > tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
    });
    ASSERT_NE(at, calls.end()) << "frame " << f;
    ASSERT_EQ((at - 1)->rfind("SetBlendMode 2, ", 0), 0u) << "frame " << f;
    // "SetBlendMode 2, " is 16 characters long, so the number starts there. For the angle below,
    // stod stops by itself at the comma after the number.
    const int parameter = std::stoi((at - 1)->substr(16));
    const double angle = std::stod(at->substr(std::string("DrawImageRotated 700, 180, 0.8, ").size()));
    // Seven per cent fainter each frame.
    EXPECT_NEAR(parameter, 255.0 * std::pow(0.93, f), 1.0) << "frame " << f;
    EXPECT_LE(parameter, lastParameter) << "frame " << f;
    // The strength was cut to an integer, so the real value may be almost 1 higher; the + 1 keeps
    // the limit true for it.
    EXPECT_LE(std::fabs(angle), (parameter + 1) * 0.1 * kPi / 180.0) << "frame " << f;
    // Counts changes of sign between one frame and the next; the first frame has nothing before it
    // to compare with.
    if (f > 1 && (angle > 0) != (lastAngle > 0)) ++turns;
    if (parameter == 0 && zeroFrame == 0) zeroFrame = f;
    lastParameter = parameter;
    lastAngle = angle;
  }
  EXPECT_EQ(zeroFrame, 77);  // gone after about a second and a quarter
  EXPECT_GE(turns, 20);      // it rocks back and forth, not one way
  EXPECT_THAT(RaceOutput(run, ctx, 1), ::testing::Contains(Blend(2, 237)));
  // At 0 the flash is drawn with nothing to add, and upright.
  ctx.race.hitFlash = 0.0;
  const std::vector<std::string> calls = HudCalls(run);
  EXPECT_THAT(std::vector<std::string>(calls.end() - 2, calls.end()),
              ElementsAreArray({Blend(2, 0), Image(700, 180, 0.8, 0.0, ctx.assets.colImage)}));
}

TEST(Hud, DrawnEveryFrameWhilePausedAndAfterTheEnd) {
  GameRun run;
  GameContext& ctx = run.ctx();
  PutCarOnCourse(run, MakeVec3(500, 10, 100));
  ctx.race.started = 1;
  ctx.race.chimePlayed[0] = 1;
  run.kit.HoldKey(kKeyEscape, 2, 2);
  run.RunToFrame(5);
  // Set by hand between frames, so frames 6 to 8 run both paused and ended, while frames 1 to 5
  // cover the running and the paused race.
  ctx.race.raceEnded = 1;
  run.RunToFrame(8);
  for (int f = 1; f <= 8; ++f) {
    EXPECT_THAT(run.kit.Calls(f, "DrawImageRotated"),
                ::testing::Contains(Image(700, 180, 0.8, 0.0, ctx.assets.colImage)))
        << "frame " << f;
    // In the whole-frame lists this font is measured only for the clock, so one such call means
    // that the HUD was drawn once in the frame, not twice.
    EXPECT_EQ(Starting(run.kit.Calls(f), "MeasureFormattedText " + I(ctx.assets.centuryGothic40Font)).size(), 1u)
        << "frame " << f;
  }
  EXPECT_EQ(ctx.race.paused, 1);
}

}  // namespace
