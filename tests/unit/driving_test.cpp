// driving_test.cpp -- the car on the course: speed law, gears and engine sound, steering, clock,
// course bounds, finish, pause, and a whole scripted drive replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "race/race.h"
#include "race/race_steps.h"
#include "race_test_helpers.h"
#include "recording_kit.h"

namespace {

constexpr double kStartHeading = -1.570796326794895;
constexpr double kTick = 0.016666666666666666;

// The first number of every call of op on the engine sound in a frame ("SetSoundVolume 249, 3").
std::vector<int> EngineValues(GameRun& run, int frame, const std::string& op) {
  std::vector<int> out;
  const std::string tail = ", " + std::to_string(run.ctx().assets.engineSound);
  for (const std::string& line : run.kit.Calls(frame, op)) {
    if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      out.push_back(std::stoi(line.substr(op.size() + 1)));
  }
  return out;
}

double ClockAfter(int countedFrames) {
  double c = 0.0;
  for (int i = 0; i < countedFrames; ++i) c += kTick;
  return c;
}

// Puts the car somewhere after the set-up frame, standing still and facing down the course.
void PlaceCar(GameRun& run, float x, float z, double speed) {
  RaceState& r = run.ctx().race;
  r.carPos = MakeVec3(x, 10.0f, z);
  r.speed = speed;
  r.heading = kStartHeading;
  r.steerRate = 0.0;
}

}  // namespace

TEST(DrivingTest, ThrottleFromRestFollowsTheSpeedLawAndNeverReachesTopSpeed) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.kit.HoldKey(kKeyLeftShift, 1);
  RaceState& r = run.ctx().race;

  run.RunToFrame(1);
  EXPECT_EQ(r.speed, 0.1);
  run.RunToFrame(2);
  EXPECT_EQ(r.speed, 0.1 + 0.1 * (1.0 - 0.1 / 18.0));

  // 92 frames to second-gear speed, 289 to third.
  run.RunToFrame(91);
  EXPECT_LT(r.speed, 7.2);
  run.RunToFrame(92);
  EXPECT_GE(r.speed, 7.2);
  EXPECT_NEAR(r.speed, 7.218457833711619, 1e-12);
  EXPECT_EQ(r.gear, 1);  // chosen before this frame's throttle
  run.RunToFrame(93);
  EXPECT_EQ(r.gear, 2);
  run.RunToFrame(288);
  EXPECT_LT(r.speed, 14.4);
  EXPECT_EQ(r.gear, 2);
  run.RunToFrame(289);
  EXPECT_GE(r.speed, 14.4);
  run.RunToFrame(290);
  EXPECT_EQ(r.gear, 3);

  // Straight down the middle, never faster than 18, until the finish line.
  double top = 0.0;
  while (r.raceEnded == 0 && run.kit.frame() < 2000) {
    run.RunFrames(1);
    if (r.raceEnded == 0) top = std::max(top, r.speed);
  }
  EXPECT_EQ(r.raceEnded, 1);
  EXPECT_GT(top, 17.5);
  EXPECT_LT(top, 18.0);
  EXPECT_EQ(r.carPos.x, 500.0f);
}

TEST(DrivingTest, EngineVolumeAndPitchFollowTheModelOneFrameLate) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.kit.HoldKey(kKeyLeftShift, 1);
  // frame, volume, frequency sent at the start of that frame (base rate 44100 Hz).
  struct Row {
    int frame, volume, frequency;
  };
  const Row rows[] = {
      {1, 0, 44100},    // nothing yet from the model
      {2, 249, 44100},  // first frame's 0 -> 1 burst: (1 + 0.0889) x 0.9 = 0.98
      {3, 245, 44590},  // pitch of speed 0.1 in first gear
      {92, 204, 78878}, // throttle steady state 0.8
      {93, 204, 79175},
      {94, 433, 57933}, // upshift to 2 in frame 93: louder by 1, pitch drops by 18000 Hz
      {95, 410, 58197},
      {290, 204, 89524},
      {291, 433, 68784},  // upshift to 3 in frame 290
      {292, 410, 68902},
  };
  for (const Row& row : rows) {
    run.RunToFrame(row.frame);
    SCOPED_TRACE("frame " + std::to_string(row.frame));
    EXPECT_EQ(EngineValues(run, row.frame, "SetSoundVolume"), std::vector<int>{row.volume});
    EXPECT_EQ(EngineValues(run, row.frame, "SetSoundFrequency"),
              std::vector<int>{row.frequency});
  }
  // Volume before pitch, both before anything is drawn in 3D.
  const auto& calls = run.kit.Calls(94);
  const std::string engine = std::to_string(run.ctx().assets.engineSound);
  auto at = [&](const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) - calls.begin();
  };
  const long frequency = at("SetSoundFrequency 57933, " + engine);
  EXPECT_LT(at("SetSoundVolume 433, " + engine), frequency);
  const long firstModel =
      std::find_if(calls.begin(), calls.end(),
                   [](const std::string& line) { return line.rfind("DrawModel ", 0) == 0; }) -
      calls.begin();
  ASSERT_LT(firstModel, static_cast<long>(calls.size())) << "the race frame drew no model";
  EXPECT_GT(firstModel, frequency);
}

TEST(DrivingTest, CoastingFirstFrameStillBurstsForTheFirstGear) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  RaceState& r = run.ctx().race;
  EXPECT_EQ(r.gear, 1);
  EXPECT_EQ(r.prevGear, 1);
  EXPECT_DOUBLE_EQ(r.engineLevel, 0.96);  // (0 + 1 + 0.0667) x 0.9
  run.RunToFrame(2);
  EXPECT_EQ(EngineValues(run, 2, "SetSoundVolume"), std::vector<int>{244});
  // Coasting settles at 0.6: volume 153.
  run.RunToFrame(200);
  EXPECT_EQ(EngineValues(run, 200, "SetSoundVolume"), std::vector<int>{153});
}

TEST(DrivingTest, GearBoundariesAndPitchOffsets) {
  GameRun run;
  RaceState& r = run.ctx().race;
  ASSERT_EQ(r.engineBaseFreq, 44100.0);
  struct Row {
    double speed;
    int gear;
    int frequency;  // trunc(base + offset), as the next frame sends it
  };
  const Row rows[] = {
      {-5.0, 1, 19600},                      // backwards: below the base pitch
      {0.0, 1, 44100},
      {std::nextafter(7.2, 0.0), 1, 79380},
      {7.2, 2, 57852},                       // exactly 7.2 is second gear
      {9.0, 2, 65790},
      {std::nextafter(14.4, 0.0), 2, 89604},
      {14.4, 3, 68772},                      // exactly 14.4 is third
      {17.9, 3, 89351},                      // 89351.99999..., truncated
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("speed " + RecordingKit::Num(row.speed));
    r.speed = row.speed;
    r.prevGear = row.gear;
    r.engineLevel = 0.0;
    GearAndPitch(run.ctx());
    EXPECT_EQ(r.gear, row.gear);
    EXPECT_EQ(r.engineLevel, 0.0);  // no change, no burst
    EngineSoundOutput(run.ctx());
    EXPECT_EQ(EngineValues(run, 0, "SetSoundFrequency").back(), row.frequency);
  }
  // Any change, down as well as up, adds 1 to the loudness.
  r.speed = 3.0;
  r.prevGear = 2;
  r.engineLevel = 0.25;
  GearAndPitch(run.ctx());
  EXPECT_EQ(r.engineLevel, 1.25);
  EXPECT_EQ(r.prevGear, 1);
}

TEST(DrivingTest, SteeringLeftWinsAndTheRateDiesAway) {
  struct Row {
    const char* name;
    bool left, right;
    double rate;  // after one frame: one step, then damped by 0.9
  };
  const Row rows[] = {
      {"left", true, false, -0.005235987755982983},
      {"right", false, true, 0.005235987755982983},
      {"both", true, true, -0.005235987755982983},
      {"none", false, false, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GameRun run;
    StartRaceAtFrame1(run);
    if (row.left) run.kit.HoldKey(kKeyLeft, 2, 2);
    if (row.right) run.kit.HoldKey(kKeyRight, 2, 2);
    run.RunToFrame(2);
    RaceState& r = run.ctx().race;
    EXPECT_DOUBLE_EQ(r.steerRate, row.rate);
    EXPECT_DOUBLE_EQ(r.heading, kStartHeading + row.rate);
    // Released: the rate shrinks by a tenth each frame and still turns the car.
    const double heading = r.heading;
    run.RunToFrame(3);
    EXPECT_DOUBLE_EQ(r.steerRate, row.rate * 0.9);
    EXPECT_DOUBLE_EQ(r.heading, heading + row.rate * 0.9);
  }
}

TEST(DrivingTest, MovementUsesTheNewHeadingAndKeepsFloatPositions) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  RaceState& r = run.ctx().race;
  r.carPos = MakeVec3(400.0f, 0.0f, 300.0f);
  r.speed = 10.0;
  r.heading = -1.0;
  r.steerRate = 0.1;
  run.RunToFrame(2);
  const double heading = -1.0 + 0.1 * 0.9;
  const double speed = 10.0 * 0.95;  // coasting
  EXPECT_EQ(r.heading, heading);
  EXPECT_EQ(r.carPos.x, static_cast<float>(400.0 + std::cos(heading) * speed));
  EXPECT_EQ(r.carPos.y, 10.0f);
  EXPECT_EQ(r.carPos.z, static_cast<float>(300.0 + std::sin(-heading) * speed));
}

TEST(DrivingTest, ClockCountsOnlyRunningFramesAndBeepsEachWholeSecond) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.kit.HoldKey(kKeyLeftShift, 1);  // from the start area straight down the course
  RaceState& r = run.ctx().race;
  const int tick = run.ctx().assets.tickSound;
  // Nothing counts in the start area; the frame that takes the car over the line sets the flag
  // at its end, so it is not counted either.
  int crossing = 0;
  while (crossing == 0 && run.kit.frame() < 500) {
    run.RunFrames(1);
    if (r.carPos.z > 0.0f) {
      crossing = run.kit.frame();
    } else {
      EXPECT_EQ(r.started, 0) << "frame " << run.kit.frame();
    }
  }
  ASSERT_GT(crossing, 1) << "the car never reached the start line";
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(r.raceClock, 0.0);
  run.RunToFrame(crossing + 128);
  // The frame after the crossing is the first counted: beeps on the 60th and the 121st.
  std::vector<int> beeps;
  for (int f = 1; f <= crossing + 128; ++f) {
    const int n = SoundStarts(run.kit, f, tick);
    for (int i = 0; i < n; ++i) beeps.push_back(f);
  }
  EXPECT_EQ(beeps, (std::vector<int>{crossing + 60, crossing + 121}));
  EXPECT_EQ(r.raceClock, ClockAfter(128));
}

TEST(DrivingTest, ClockStopsWhilePausedAndAfterTheEnd) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.kit.HoldKey(kKeyEscape, 10, 10);  // pauses at the end of frame 10
  run.kit.HoldKey(kKeyEscape, 20, 25);  // one long press resumes at the end of frame 20
  run.RunToFrame(1);
  RaceState& r = run.ctx().race;
  run.RunToFrame(2);
  EXPECT_EQ(r.raceClock, 0.0);  // before the start line nothing is counted
  r.carPos.z = 1.0f;
  run.RunToFrame(10);
  EXPECT_EQ(r.paused, 1);
  EXPECT_EQ(r.raceClock, ClockAfter(7));  // frames 4..10
  run.RunToFrame(20);
  EXPECT_EQ(r.paused, 0);
  EXPECT_EQ(r.raceClock, ClockAfter(7));
  run.RunToFrame(25);
  EXPECT_EQ(r.paused, 0);  // still held: no second toggle
  EXPECT_EQ(r.raceClock, ClockAfter(12));
  r.carPos.z = 10000.5f;  // over the line; noticed in the next frame, which is not counted
  run.RunToFrame(26);
  EXPECT_EQ(r.raceEnded, 1);
  EXPECT_EQ(r.raceClock, ClockAfter(12));
  run.RunToFrame(40);
  EXPECT_EQ(r.raceClock, ClockAfter(12));
}

TEST(DrivingTest, CourseBoundsHoldTheCarPastTheLineAndEndTheRaceBeforeIt) {
  struct Row {
    const char* name;
    float x, z;
    int paused;
    float xAfter;
    double speedAfter;  // from 4
    int ended;
  };
  const float justBehind = std::nextafter(-1100.0f, -2000.0f);
  const Row rows[] = {
      {"left wall", 15.0f, 10.0f, 1, 20.0f, 3.6, 0},
      {"right wall", 985.0f, 10.0f, 1, 980.0f, 3.6, 0},
      {"touching the left wall", 20.0f, 10.0f, 1, 20.0f, 4.0, 0},
      {"touching the right wall", 980.0f, 10.0f, 1, 980.0f, 4.0, 0},
      {"left at the start line", 15.0f, 0.0f, 1, 15.0f, 4.0, 1},
      {"right in the start area", 985.0f, -300.0f, 1, 985.0f, 4.0, 1},
      {"rear limit exactly", 500.0f, -1100.0f, 1, 500.0f, 4.0, 0},
      {"just behind the rear limit", 500.0f, justBehind, 1, 500.0f, 4.0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GameRun run;
    StartRaceAtFrame1(run);
    run.RunToFrame(1);
    RaceState& r = run.ctx().race;
    PlaceCar(run, row.x, row.z, 4.0);
    r.paused = row.paused;  // the car stands still; the bounds act all the same
    run.RunToFrame(2);
    EXPECT_EQ(r.carPos.x, row.xAfter);
    EXPECT_DOUBLE_EQ(r.speed, row.speedAfter);
    EXPECT_EQ(r.raceEnded, row.ended);
    EXPECT_EQ(SoundStarts(run.kit, 2, run.ctx().assets.clearSound), row.ended);
  }
}

TEST(DrivingTest, WallContactWhileDrivingCostsATenthAfterTheCoastingLoss) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  RaceState& r = run.ctx().race;
  PlaceCar(run, 15.0f, 100.0f, 4.0);
  run.RunToFrame(2);
  EXPECT_EQ(r.carPos.x, 20.0f);
  EXPECT_DOUBLE_EQ(r.speed, 4.0 * 0.95 * 0.9);
  EXPECT_EQ(r.carPos.z, static_cast<float>(100.0 + std::sin(-kStartHeading) * 3.8));
  EXPECT_EQ(r.raceEnded, 0);
}

TEST(DrivingTest, FinishIsNoticedOneFrameAfterCrossingAndNotAtTheLine) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  RaceState& r = run.ctx().race;
  r.started = 1;
  PlaceCar(run, 500.0f, 10000.0f, 0.0);
  run.RunToFrame(5);
  EXPECT_EQ(r.raceEnded, 0);  // standing exactly on the line is no finish
  EXPECT_EQ(r.raceClock, ClockAfter(4));

  PlaceCar(run, 500.0f, 9999.5f, 1.0);
  run.RunToFrame(6);
  EXPECT_GT(r.carPos.z, 10000.0f);  // crossed in frame 6 ...
  EXPECT_EQ(r.raceEnded, 0);
  EXPECT_EQ(r.raceClock, ClockAfter(5));
  run.RunToFrame(7);
  EXPECT_EQ(r.raceEnded, 1);  // ... noticed in frame 7, which the clock does not count
  EXPECT_EQ(r.raceClock, ClockAfter(5));
  EXPECT_EQ(SoundStarts(run.kit, 7, run.ctx().assets.clearSound), 1);
}

TEST(DrivingTest, EndRacePlaysTheEndChimeOnceHoweverOftenItIsCalled) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  RaceState& r = run.ctx().race;
  const int clear = run.ctx().assets.clearSound;
  EndRace(run.ctx());
  EndRace(run.ctx());
  EXPECT_EQ(r.raceEnded, 1);
  EXPECT_EQ(r.chimePlayed[1], 1);
  // Standing outside the course in the start area crashes again on every frame.
  PlaceCar(run, 5.0f, -100.0f, 0.0);
  run.RunToFrame(10);
  EXPECT_EQ(SoundStartsSoFar(run.kit, clear), 1);
  EXPECT_EQ(r.raceEnded, 1);
}

TEST(DrivingTest, AfterTheEndTheSpeedDecaysEvenWhilePausedAndTheKeysAreIgnored) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.kit.HoldKey(kKeyLeftShift, 1);
  run.kit.HoldKey(kKeyLeft, 1);
  run.RunToFrame(1);
  RaceState& r = run.ctx().race;
  PlaceCar(run, 500.0f, 10001.0f, 10.0);
  run.RunToFrame(2);  // finish noticed; this frame's step already decays
  EXPECT_EQ(r.raceEnded, 1);
  EXPECT_DOUBLE_EQ(r.speed, 9.0);
  EXPECT_DOUBLE_EQ(r.steerRate, 0.0);  // steering key ignored, damping of nothing
  const float zMoving = r.carPos.z;
  EXPECT_GT(zMoving, 10001.0f);  // the car rolls on
  r.paused = 1;
  const double level = r.engineLevel;
  run.RunToFrame(3);
  EXPECT_DOUBLE_EQ(r.speed, 8.1);
  EXPECT_EQ(r.carPos.z, zMoving);  // paused: no movement
  EXPECT_EQ(r.engineLevel, level);  // no throttle gain after the end
}

TEST(DrivingTest, CrashInTheStartAreaCanCoastOverTheLineWithoutStartingTheClock) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  RaceState& r = run.ctx().race;
  PlaceCar(run, 10.0f, -20.0f, 10.0);
  run.RunToFrame(2);
  EXPECT_EQ(r.raceEnded, 1);  // off the side before the line
  EXPECT_EQ(r.started, 0);
  run.RunToFrame(10);
  EXPECT_GT(r.carPos.z, 0.0f);
  EXPECT_EQ(r.carPos.x, 20.0f);  // past the line the wall holds it
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(r.chimePlayed[0], 1);
  EXPECT_EQ(SoundStartsSoFar(run.kit, run.ctx().assets.checkSound), 1);
  EXPECT_EQ(r.raceClock, 0.0);
  EXPECT_EQ(SoundStartsSoFar(run.kit, run.ctx().assets.clearSound), 1);
}

TEST(DrivingTest, StartLineChimesOnceAndStartsTheGoFade) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  RaceState& r = run.ctx().race;
  PlaceCar(run, 500.0f, 0.0f, 0.0);
  run.RunToFrame(3);
  EXPECT_EQ(r.started, 0);  // z = 0 is still the start area
  EXPECT_EQ(r.goFade, 0.0);
  r.carPos.z = 0.5f;
  run.RunToFrame(4);
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(r.goFade, 1.0);
  EXPECT_EQ(SoundStarts(run.kit, 4, run.ctx().assets.checkSound), 1);
  run.RunToFrame(8);
  EXPECT_EQ(SoundStartsSoFar(run.kit, run.ctx().assets.checkSound), 1);
}

TEST(DrivingTest, PauseFreezesTheCarFadesTheImageInAndMutesTheEngine) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.kit.HoldKey(kKeyLeftShift, 1);
  run.kit.HoldKey(kKeyEscape, 30, 33);  // one long press: pause at the end of frame 30
  run.kit.HoldKey(kKeyEscape, 70, 70);  // resume at the end of frame 70
  RaceState& r = run.ctx().race;
  const std::string pause =
      "DrawImageRotated 500, 300, 1, 0, " + std::to_string(run.ctx().assets.pauseImage) + ", 1, 0";
  // The additive blend parameter of the pause image, or -1 when it is not drawn properly.
  auto overlay = [&](int frame) {
    const auto& calls = run.kit.Calls(frame);
    for (size_t i = 1; i + 1 < calls.size(); ++i) {
      if (calls[i] == pause && calls[i - 1].rfind("SetBlendMode 2, ", 0) == 0 &&
          calls[i + 1] == "SetBlendMode 0, 0")
        return std::stoi(calls[i - 1].substr(16));
    }
    return -1;
  };

  run.RunToFrame(30);
  EXPECT_EQ(overlay(29), 0);  // drawn every frame, adding nothing while running
  EXPECT_EQ(r.paused, 1);
  EXPECT_EQ(overlay(30), 25);  // 255 / 9 x 0.9
  const Vec3 frozen = r.carPos;
  const double speed = r.speed;
  const double spin = r.ballSpin;
  run.RunToFrame(31);
  EXPECT_EQ(overlay(31), 48);
  run.RunToFrame(69);
  EXPECT_EQ(r.paused, 1);
  EXPECT_EQ(r.carPos.x, frozen.x);
  EXPECT_EQ(r.carPos.z, frozen.z);
  EXPECT_EQ(r.speed, speed);
  EXPECT_NEAR(r.ballSpin - spin, 39 * 0.08726646259971639, 1e-9);  // the balls keep spinning
  EXPECT_EQ(overlay(69), 251);
  // The engine fades towards silence: 95 % of the way within 29 frames.
  std::vector<int> volumes;
  for (int f = 31; f <= 69; ++f) volumes.push_back(EngineValues(run, f, "SetSoundVolume")[0]);
  for (size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]);
  EXPECT_LT(volumes.back(), 204 / 20);
  run.RunToFrame(72);
  EXPECT_EQ(r.paused, 0);
  EXPECT_GT(r.carPos.z, frozen.z);
  EXPECT_LT(overlay(72), overlay(71));
}

// One scripted race: throttle all the way, a ball in the path that throws the car back, a swerve
// round it, a pause, the finish. The other balls lie on the left half, out of the way.
struct DriveOutcome {
  Vec3 carPos;
  double speed, raceClock;
  int hits, ticks, endFrame;
  std::vector<std::vector<std::string>> log;
};

DriveOutcome ScriptedDrive() {
  GameRun run;
  StartRaceAtFrame1(run);
  std::vector<int> randoms = {45000, 0, 145000};  // ball 0: x 500, size 20, z 1500
  for (int i = 1; i < 100; ++i) randoms.insert(randoms.end(), {i * 400, i * 20, i * 10000});
  run.kit.QueueRandom(randoms);
  run.kit.HoldKey(kKeyLeftShift, 1, 2000);
  run.kit.HoldKey(kKeyRight, 300, 305);
  run.kit.HoldKey(kKeyLeft, 340, 345);
  run.kit.HoldKey(kKeyEscape, 400, 400);
  run.kit.HoldKey(kKeyEscape, 420, 420);
  DriveOutcome out{};
  RaceState& r = run.ctx().race;
  while (run.kit.frame() < 1500 && (r.raceEnded == 0 || out.endFrame > run.kit.frame() - 60)) {
    run.RunFrames(1);
    if (r.raceEnded == 1 && out.endFrame == 0) out.endFrame = run.kit.frame();
  }
  out.carPos = r.carPos;
  out.speed = r.speed;
  out.raceClock = r.raceClock;
  out.hits = SoundStartsSoFar(run.kit, run.ctx().assets.hitSound);
  out.ticks = SoundStartsSoFar(run.kit, run.ctx().assets.tickSound);
  for (int f = 1; f <= run.kit.frame(); ++f) out.log.push_back(run.kit.Output(f));
  return out;
}

TEST(DrivingTest, AScriptedDriveReplaysToTheSameFinish) {
  const DriveOutcome a = ScriptedDrive();
  const DriveOutcome b = ScriptedDrive();
  ASSERT_GT(a.endFrame, 0);
  EXPECT_EQ(a.hits, 1);  // the ball in the middle of the course, met once, then swerved round
  EXPECT_GT(a.carPos.z, 10000.0f);  // a finish, not a crash
  EXPECT_GT(a.raceClock, 10.0);
  EXPECT_EQ(a.ticks, static_cast<int>(a.raceClock));  // one beep per whole second
  EXPECT_EQ(a.endFrame, b.endFrame);
  EXPECT_EQ(a.carPos.x, b.carPos.x);
  EXPECT_EQ(a.carPos.y, b.carPos.y);
  EXPECT_EQ(a.carPos.z, b.carPos.z);
  EXPECT_EQ(a.speed, b.speed);
  EXPECT_EQ(a.raceClock, b.raceClock);
  EXPECT_EQ(a.hits, b.hits);
  ASSERT_EQ(a.log.size(), b.log.size());
  for (size_t f = 0; f < a.log.size(); ++f) ASSERT_EQ(a.log[f], b.log[f]) << "frame " << f + 1;
}

namespace {

// Throttle from the next frame on, with the arrow held for its first half second, until the car
// is off the side of the start area and the race has ended: the frame it ended in, or 0 if the
// car was still on the course after 300 frames.
int DriveOffTheCourse(GameRun& run, int arrowKey) {
  const int first = run.kit.frame() + 1;
  run.kit.HoldKey(arrowKey, first, first + 29);
  while (run.ctx().race.raceEnded == 0 && run.kit.frame() < first + 300) {
    run.kit.HoldKey(kKeyLeftShift, run.kit.frame() + 1, run.kit.frame() + 1);
    run.RunFrames(1);
  }
  return run.ctx().race.raceEnded == 1 ? run.kit.frame() : 0;
}

}  // namespace

TEST(DrivingTest, EachRaceGetsItsOwnEndChime) {
  GameRun run;
  StartRaceAtFrame1(run);
  run.RunToFrame(1);
  RaceState& r = run.ctx().race;
  const int clear = run.ctx().assets.clearSound;
  const int firstEnd = DriveOffTheCourse(run, kKeyLeft);
  ASSERT_GT(firstEnd, 0) << "the car never left the course";
  EXPECT_LT(r.carPos.x, 20.0f);
  EXPECT_LE(r.carPos.z, 0.0f);
  EXPECT_EQ(SoundStarts(run.kit, firstEnd, clear), 1);
  run.RunFrames(5);  // the car is out of the course on every frame; the chime stays single
  EXPECT_EQ(SoundStartsSoFar(run.kit, clear), 1);
  const int leave = run.kit.frame() + 1;
  run.kit.HoldKey(kKeyBackspace, leave, leave);  // leave the result for the title
  run.RunToFrame(leave);
  ASSERT_EQ(run.ctx().screenState, kTitle);
  EXPECT_EQ(r.raceEnded, 0);

  // The next race: set up afresh, off the right side this time, and the chime sounds again, once.
  run.ctx().screenState = kRaceSetup;
  run.RunToFrame(leave + 1);
  EXPECT_EQ(r.carPos.z, -500.0f);
  EXPECT_EQ(SoundStarts(run.kit, leave + 1, run.ctx().assets.engineSound), 1);
  const int secondEnd = DriveOffTheCourse(run, kKeyRight);
  ASSERT_GT(secondEnd, 0) << "the car never left the course";
  EXPECT_GT(r.carPos.x, 980.0f);
  EXPECT_EQ(SoundStarts(run.kit, secondEnd, clear), 1);
  EXPECT_EQ(SoundStartsSoFar(run.kit, clear), 2);
}
