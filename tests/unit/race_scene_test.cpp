// race_scene_test.cpp -- the race in 3D: sky, chase camera, car, headlight and the two passes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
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

constexpr double kStraight = -1.570796326794895;  // heading down the course, along +Z
constexpr double kPi = 3.14159265358979;
constexpr double kElevation = 1.3962634015954623;  // 80 degrees

// A race already past the start line, the car standing at pos facing down the course, with no
// balls unless a test adds some.
void PutCarOnCourse(GameRun& run, Vec3 pos, double heading = kStraight) {
  GameContext& ctx = run.ctx();
  ctx.screenState = kRace;
  ctx.timeOfDay = kDaytime;
  RaceState& r = ctx.race;
  r.ballCount = 0;
  r.carPos = pos;
  r.heading = heading;
  r.speed = 0.0;
  r.started = 1;
  r.chimePlayed[0] = 1;
  r.gear = r.prevGear = 1;
}

// The calls from the first scene call up to the car's last draw, with each ball's placement
// folded into its draw, so that the order of the passes can be read at a glance.
std::vector<std::string> ScenePart(const GameRun& run, GameContext& ctx, int frame) {
  const std::string ball = I(ctx.assets.ballModel);
  const std::string lastCar = "DrawModel " + I(ctx.assets.carModel);
  std::vector<std::string> out;
  bool inScene = false;
  for (const std::string& line : RaceOutput(run, ctx, frame)) {
    if (line.rfind("DrawRectangle ", 0) == 0) inScene = true;
    if (!inScene) continue;
    if (line.rfind("SetModel", 0) == 0 && line.find(" " + ball + ", ") != std::string::npos) continue;
    out.push_back(line == "DrawModel " + ball ? "ball" : line);
  }
  // Cut after the car's last draw: the HUD follows.
  for (size_t i = out.size(); i-- > 0;) {
    if (out[i] == lastCar) {
      out.resize(i + 1);
      break;
    }
  }
  return out;
}

// The chase camera's yaw on the straight from a yaw of 0, after the frames named: each frame
// adds a ninth of (heading + pi) in double precision and rounds to float, then takes 0.9 of that
// and rounds again. Worked out apart from the game (Python, floats rounded through struct); it
// settles a little short of pi/2, where the rounding stops it.
struct YawAt {
  int frame;
  float yaw;
};
constexpr YawAt kStraightYaws[] = {
    {1, 0x1.41b2f6p-3f}, {2, 0x1.319d38p-2f}, {30, 0x1.8113cap+0f}, {150, 0x1.921fa8p+0f}};

std::string CameraLine(float yaw, Vec3 car) {
  return "SetCameraLookAt " + K::V(SphericalOffset(yaw, kElevation, 1000.0, car)) + ", " +
         K::V(car);
}

// The calls of a frame that start with the given text, e.g. one operation on one handle.
std::vector<std::string> CallsStarting(const GameRun& run, int frame, const std::string& head) {
  std::vector<std::string> out;
  for (const std::string& line : run.kit.Calls(frame)) {
    if (line.rfind(head, 0) == 0) out.push_back(line);
  }
  return out;
}

struct LookAt {
  Vec3 pos, target;
};

LookAt ParseLookAt(const std::string& line) {
  LookAt l{};
  EXPECT_EQ(std::sscanf(line.c_str(), "SetCameraLookAt (%f, %f, %f), (%f, %f, %f)", &l.pos.x,
                        &l.pos.y, &l.pos.z, &l.target.x, &l.target.y, &l.target.z),
            6)
      << line;
  return l;
}

// The camera's yaw as the frame's SetCameraLookAt shows it: the angle of the camera round its
// target, (cos h, -sin h) in x and z, in 0..2 pi.
double YawSeen(const std::string& lookAt) {
  const LookAt l = ParseLookAt(lookAt);
  const double h = std::atan2(-(static_cast<double>(l.pos.z) - l.target.z),
                              static_cast<double>(l.pos.x) - l.target.x);
  return h < 0.0 ? h + 2.0 * kPi : h;
}

// The camera takes a tenth of the angle left to the side opposite the heading each frame: the
// yaws seen in frames 1.. against the yaw it started from.
void ExpectFollows(const std::vector<double>& seen, double start, double heading) {
  const double goal = heading + kPi;
  double left = goal - start;
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_NEAR(goal - seen[i], 0.9 * left, 1e-5) << "frame " << i + 1;
    left = goal - seen[i];
  }
}

Vec3 ParseModelPosition(const std::string& line) {
  Vec3 v{};
  int model = 0;
  EXPECT_EQ(std::sscanf(line.c_str(), "SetModelPosition %d, (%f, %f, %f)", &model, &v.x, &v.y, &v.z),
            4)
      << line;
  return v;
}

TEST(RaceScene, FrameDrawsSkyCameraCarHeadlightAndBothPassesInOrder) {
  GameRun run;
  GameContext& ctx = run.ctx();
  PutCarOnCourse(run, MakeVec3(500, 10, 2000));
  ctx.timeOfDay = kEvening;
  // Two balls well away from the car: drawn in both passes, never touched.
  ctx.race.ballCount = 2;
  ctx.race.balls[0] = BallSlot{100, 40, 5000};
  ctx.race.balls[1] = BallSlot{900, 60, 8000};
  run.RunToFrame(1);

  const Assets& a = ctx.assets;
  const std::string car = I(a.carModel);
  const std::string map = I(a.shadowMap);
  const std::string spot = I(a.spotLight);
  const float yaw = kStraightYaws[0].yaw;
  ASSERT_EQ(ctx.cameraYaw, yaw);
  const std::vector<std::string> expected = {
      "DrawRectangle 0, 0, 1000, 600, 0x643200, 1",
      CameraLine(yaw, MakeVec3(500, 10, 2000)),
      "SetModelPosition " + car + ", (500, 10, 2000)",
      "SetModelRotation " + car + ", (0, " + K::Numf(static_cast<float>(kStraight)) + ", 0)",
      "SetModelScale " + car + ", (0.1, 0.1, 0.1)",
      "SetLightPosition " + spot + ", (500, 30, 2000)",
      "SetLightDirection " + spot + ", (" + K::Numf(static_cast<float>(std::cos(kStraight))) +
          ", -0.3, 1)",
      "BeginShadowMapPass " + map,
      "ball",
      "ball",
      "DrawModel " + car,
      "EndShadowMapPass",
      "UseShadowMap 0, " + map,
      "ball",
      "ball",
      "DrawModel " + I(a.stageModel),
      "SetShadowArea " + map + ", (-500, -1, 1000), (1500, 300, 3000)",
      "DrawModel " + car,
  };
  EXPECT_THAT(ScenePart(run, ctx, 1), ElementsAreArray(expected));

  // The loop head comes before the sky, and the shadow map is unbound last of all.
  const std::vector<std::string> frame = RaceOutput(run, ctx, 1);
  ASSERT_GE(frame.size(), 5u);
  EXPECT_EQ(frame[4], "DrawRectangle 0, 0, 1000, 600, 0x643200, 1");
  EXPECT_EQ(frame.back(), "UseShadowMap 0, -1");
  EXPECT_EQ(run.kit.CountCalls(1, "UseShadowMap"), 2);
}

TEST(RaceScene, SkyColourFollowsTheTimeOfDay) {
  struct Case {
    TimeOfDay timeOfDay;
    const char* colour;
  };
  const Case cases[] = {{kEarlyMorning, "0xffffff"}, {kDaytime, "0xffffff"},
                        {kEvening, "0x643200"}, {kMidnight, "0x000000"}, {kDawn, "0x000000"}};
  for (const Case& c : cases) {
    GameRun run;
    PutCarOnCourse(run, MakeVec3(500, 10, 100));
    run.ctx().timeOfDay = c.timeOfDay;
    run.RunToFrame(1);
    const std::vector<std::string> rects = run.kit.Calls(1, "DrawRectangle");
    ASSERT_FALSE(rects.empty()) << c.timeOfDay;
    EXPECT_EQ(rects[0], std::string("DrawRectangle 0, 0, 1000, 600, ") + c.colour + ", 1")
        << "time of day " << c.timeOfDay;
  }
}

TEST(RaceScene, CameraSettlesHighBehindACarStandingOnTheStraight) {
  GameRun run;
  GameContext& ctx = run.ctx();
  const Vec3 car = MakeVec3(500, 10, 3000);
  PutCarOnCourse(run, car);
  std::vector<double> seen;
  const YawAt* pinned = std::begin(kStraightYaws);
  for (int f = 1; f <= 150; ++f) {
    run.RunToFrame(f);
    // One camera a frame, placed round the car at the yaw the game keeps.
    ASSERT_THAT(run.kit.Calls(f, "SetCameraLookAt"),
                ElementsAreArray({CameraLine(ctx.cameraYaw, car)}))
        << "frame " << f;
    seen.push_back(YawSeen(run.kit.Calls(f, "SetCameraLookAt")[0]));
    if (pinned != std::end(kStraightYaws) && pinned->frame == f) {
      EXPECT_EQ(ctx.cameraYaw, pinned->yaw) << "frame " << f;
      ++pinned;
    }
  }
  ExpectFollows(seen, 0.0, kStraight);
  // After 30 frames about 4 % of the first swing is left.
  EXPECT_NEAR((kPi / 2 - seen[29]) / (kPi / 2), std::pow(0.9, 30), 1e-4);
  // 1000 units away at 80 degrees, opposite the heading: above the car and a little behind.
  const LookAt l = ParseLookAt(run.kit.Calls(150, "SetCameraLookAt")[0]);
  EXPECT_NEAR(l.pos.x - car.x, 0.0, 0.01);
  EXPECT_NEAR(l.pos.y - car.y, 1000.0 * std::sin(kElevation), 0.01);  // 984.8
  EXPECT_NEAR(l.pos.z - car.z, -1000.0 * std::cos(kElevation), 0.01);  // -173.6
  EXPECT_NEAR(l.pos.y - car.y, 984.8, 0.05);
  EXPECT_NEAR(l.pos.z - car.z, -173.6, 0.05);
}

TEST(RaceScene, CameraLooksAtWhereTheCarStoodLastFrame) {
  GameRun run;
  GameContext& ctx = run.ctx();
  PutCarOnCourse(run, MakeVec3(500, 10, 100));
  ctx.cameraYaw = 1.5707964f;  // already behind the car
  run.kit.HoldKey(kKeyLeftShift, 1);
  run.RunToFrame(120);
  for (int f = 2; f <= 120; ++f) {
    const LookAt l = ParseLookAt(run.kit.Calls(f, "SetCameraLookAt").at(0));
    const Vec3 drawnBefore = ParseModelPosition(
        CallsStarting(run, f - 1, "SetModelPosition " + I(ctx.assets.carModel) + ",").at(0));
    ASSERT_EQ(K::V(l.target), K::V(drawnBefore)) << "frame " << f;
  }
  // The car moves on down the course and the camera hangs behind it all the way.
  const LookAt last = ParseLookAt(run.kit.Calls(120, "SetCameraLookAt").at(0));
  EXPECT_GT(last.target.z, 500.0f);
  EXPECT_NEAR(last.pos.x - last.target.x, 0.0, 0.01);
  EXPECT_NEAR(last.pos.y - last.target.y, 984.8, 0.05);
  EXPECT_NEAR(last.pos.z - last.target.z, -173.6, 0.05);
}

TEST(RaceScene, CameraSwingsRoundBehindATurnedCar) {
  // Heading 0 is along +X, so the camera ends on the car's -X side.
  GameRun run;
  GameContext& ctx = run.ctx();
  const Vec3 car = MakeVec3(500, 10, 3000);
  PutCarOnCourse(run, car, 0.0);
  ctx.cameraYaw = 1.5707964f;
  std::vector<double> seen;
  for (int f = 1; f <= 120; ++f) {
    run.RunToFrame(f);
    ASSERT_THAT(run.kit.Calls(f, "SetCameraLookAt"),
                ElementsAreArray({CameraLine(ctx.cameraYaw, car)}))
        << "frame " << f;
    seen.push_back(YawSeen(run.kit.Calls(f, "SetCameraLookAt")[0]));
  }
  ExpectFollows(seen, 1.5707964f, 0.0);
  EXPECT_EQ(ctx.cameraYaw, 0x1.921f86p+1f);  // worked out as kStraightYaws are
  const LookAt l = ParseLookAt(run.kit.Calls(120, "SetCameraLookAt")[0]);
  EXPECT_NEAR(l.pos.x - car.x, -173.6, 0.05);
  EXPECT_NEAR(l.pos.z - car.z, 0.0, 0.05);
}

// Paused from the end of frame 5 to the end of frame 12, the camera stands still for those seven
// frames and then goes on as a race that was never paused, seven frames behind it.
TEST(RaceScene, PauseFreezesTheCameraFromTheNextFrameAndResumeContinues) {
  const Vec3 car = MakeVec3(500, 10, 3000);
  GameRun steady;
  PutCarOnCourse(steady, car);
  std::vector<float> steadyYaw = {0.0f};  // by frame
  for (int f = 1; f <= 20; ++f) {
    steady.RunToFrame(f);
    steadyYaw.push_back(steady.ctx().cameraYaw);
  }

  GameRun run;
  GameContext& ctx = run.ctx();
  PutCarOnCourse(run, car);
  run.kit.HoldKey(kKeyEscape, 5, 5);    // pause at the end of frame 5
  run.kit.HoldKey(kKeyEscape, 12, 12);  // resume at the end of frame 12
  for (int f = 1; f <= 20; ++f) {
    run.RunToFrame(f);
    const bool frozen = f >= 6 && f <= 12;
    const float yaw = steadyYaw[f <= 5 ? f : frozen ? 5 : f - 7];
    if (frozen) {
      EXPECT_TRUE(run.kit.Calls(f, "SetCameraLookAt").empty()) << "frame " << f;
    } else {
      EXPECT_THAT(run.kit.Calls(f, "SetCameraLookAt"), ElementsAreArray({CameraLine(yaw, car)}))
          << "frame " << f;
    }
    EXPECT_EQ(ctx.cameraYaw, yaw) << "frame " << f;
    // The scene is drawn every frame, paused or not.
    EXPECT_EQ(run.kit.CountCalls(f, "DrawModel"), 3) << "frame " << f;
  }
  EXPECT_NE(steadyYaw[13], steadyYaw[6]) << "the camera was still swinging round";
}

TEST(RaceScene, ShadowBoxIsSetAroundThisFramesCarForTheNextPass) {
  GameRun run;
  GameContext& ctx = run.ctx();
  PutCarOnCourse(run, MakeVec3(500, 10, 100));
  run.kit.HoldKey(kKeyLeftShift, 1);
  run.kit.HoldKey(kKeyRight, 10, 30);  // some steering so that x moves too
  run.RunToFrame(60);
  const std::string car = I(ctx.assets.carModel);
  const std::string map = I(ctx.assets.shadowMap);
  for (int f = 1; f <= 60; ++f) {
    const std::vector<std::string>& calls = run.kit.Calls(f);
    const Vec3 p = ParseModelPosition(CallsStarting(run, f, "SetModelPosition " + car + ",").at(0));
    const std::string area = "SetShadowArea " + map + ", " +
                             K::V(MakeVec3(p.x - 1000.0f, -1.0f, p.z - 1000.0f)) + ", " +
                             K::V(MakeVec3(p.x + 1000.0f, 300.0f, p.z + 1000.0f));
    ASSERT_THAT(run.kit.Calls(f, "SetShadowArea"), ElementsAreArray({area})) << "frame " << f;
    // The box comes after this frame's shadow pass, so that pass used last frame's box.
    const auto at = [&](const std::string& line) {
      return std::find(calls.begin(), calls.end(), line) - calls.begin();
    };
    EXPECT_LT(at("EndShadowMapPass"), at(area)) << "frame " << f;
    EXPECT_LT(at("DrawModel " + I(ctx.assets.stageModel)), at(area)) << "frame " << f;
  }
  EXPECT_GT(ctx.race.carPos.z, 200.0f);
  EXPECT_NE(ctx.race.carPos.x, 500.0f);
}

TEST(RaceScene, CarAndHeadlightFollowPositionAndHeading) {
  struct Case {
    Vec3 pos;
    double heading;
  };
  const Case cases[] = {
      {{500, 10, -500}, kStraight},
      {{123.5f, 10, 4567.25f}, -1.2},
      {{870, 10, 9000}, -2.0},
      {{300, 10, 50}, 0.0},
  };
  for (const Case& c : cases) {
    GameRun run;
    GameContext& ctx = run.ctx();
    PutCarOnCourse(run, c.pos, c.heading);
    ctx.race.paused = 1;  // nothing moves, the scene is still drawn
    run.RunToFrame(1);
    const std::string car = I(ctx.assets.carModel);
    const std::string spot = I(ctx.assets.spotLight);
    const float h = static_cast<float>(c.heading);
    EXPECT_THAT(run.kit.Calls(1, "SetModelPosition"), ElementsAreArray({"SetModelPosition " + car + ", " + K::V(c.pos)}));
    EXPECT_THAT(run.kit.Calls(1, "SetModelRotation"),
                ElementsAreArray({"SetModelRotation " + car + ", (0, " + K::Numf(h) + ", 0)"}));
    EXPECT_THAT(run.kit.Calls(1, "SetLightPosition"),
                ElementsAreArray({"SetLightPosition " + spot + ", " +
                                  K::V(MakeVec3(c.pos.x, c.pos.y + 20.0f, c.pos.z))}));
    EXPECT_THAT(run.kit.Calls(1, "SetLightDirection"),
                ElementsAreArray({"SetLightDirection " + spot + ", " +
                                  K::V(MakeVec3(static_cast<float>(std::cos(c.heading)), -0.3f,
                                                static_cast<float>(std::sin(-c.heading))))}));
  }
}

}  // namespace
