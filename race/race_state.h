// race_state.h -- everything a race changes: car, clock, flags, engine sound, balls, HUD, result.
#pragma once

#include "game/press_latch.h"
#include "kit/kit.h"

// One ball of the field: centre across the course, diameter, centre along the course.
struct BallSlot {
  float x;
  float size;
  float z;
};
static_assert(sizeof(BallSlot) == 12, "a ball is three floats, as the layout file stores it");

constexpr int kBallSlots = 300;  // the layout table; only the first ballCount are used

struct RaceState {
  // Course and car constants.
  double courseLength = 10000.0;  // the finish line is z = courseLength
  double maxSpeed = 18.0;
  double accel = 0.1;

  // Ball field (race set-up, ball spin, collisions).
  BallSlot balls[kBallSlots] = {};
  int ballCount = 100;
  double ballSpin = 0.0;  // common Y rotation of every ball; never reset

  // Car and driving.
  Vec3 carPos = {0.0f, 0.0f, 0.0f};
  double speed = 0.0;         // world units per frame, negative after a ball hit
  double heading = 0.0;       // the car moves along (cos heading, 0, -sin heading)
  double steerRate = 0.0;     // added to heading every moving frame
  double throttleRoom = 0.0;  // 1 - speed / maxSpeed
  double raceClock = 0.0;     // seconds, a running sum of 1/60
  int started = 0;            // the car has passed the start line (z > 0)
  int raceEnded = 0;
  int chimePlayed[10] = {};   // [0] start-line chime, [1] end chime
  double goFade = 0.0;
  int paused = 0;
  PressLatch pauseKeyLatch;  // Escape
  double pauseOverlay = 0.0;  // blend parameter of the pause image
  double pauseMute = 0.0;     // fraction by which the engine volume is cut

  // Engine sound.
  double engineBaseFreq = 0.0;  // the engine sample's own rate, read at start-up
  double engineFreqOffset = 0.0;
  double engineLevel = 0.0;
  int gear = 0;
  int prevGear = 0;

  // HUD.
  double hitFlash = 0.0;
  int hintFrames = 0;  // unpaused race frames since the set-up: the start hint's clock

  // Result.
  int placingDone = 0;
  int raceFinished = 0;
  int placeFound = 0;
  int placeSlot = 0;
  int entryCount = 0;
  double resultShade = 0.0;
  double bretPhase = 0.0;
  double bretGlow = 0.0;
};
