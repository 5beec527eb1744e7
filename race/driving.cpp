// driving.cpp -- the car: keys, speed law, steering, clock, bounds, start line, pause, engine.
#include <cmath>

#include "game/controls.h"
#include "game/game_math.h"
#include "race/race.h"
#include "race/race_steps.h"

namespace {

constexpr double kTickSeconds = 0.016666666666666666;      // one frame of race time
constexpr double kSteerStep = 0.005817764173314426;       // a third of a degree per frame
constexpr double kThrottleLevelGain = 0.08888888888888889;
constexpr double kCoastLevelGain = 0.06666666666666667;
constexpr float kRideHeight = 10.0f;
constexpr float kLeftWall = 20.0f;
constexpr float kRightWall = 980.0f;
constexpr float kRearLimit = -1100.0f;

}  // namespace

void EndRace(GameContext& ctx) {
  RaceState& r = ctx.race;
  r.raceEnded = 1;
  if (r.chimePlayed[1] == 0) {
    ctx.kit.StartSound(ctx.assets.clearSound, 1, 1);
    r.chimePlayed[1] = 1;
  }
}

// The engine follows the model one frame late: these are the values the last frame left.
void EngineSoundOutput(GameContext& ctx) {
  const RaceState& r = ctx.race;
  ctx.kit.SetSoundVolume(TruncToInt(255.0 * r.engineLevel * (1.0 - r.pauseMute)),
                         ctx.assets.engineSound);
  ctx.kit.SetSoundFrequency(TruncToInt(r.engineBaseFreq + r.engineFreqOffset),
                            ctx.assets.engineSound);
}

// Three gears; the pitch drops at each upshift. Every change, either way, makes the engine
// louder for a moment.
void GearAndPitch(GameContext& ctx) {
  RaceState& r = ctx.race;
  if (r.speed < r.maxSpeed * 0.4) {
    r.gear = 1;
    r.engineFreqOffset = r.speed / r.maxSpeed * r.engineBaseFreq * 2.0;
  } else if (r.speed < r.maxSpeed * 0.8) {
    r.gear = 2;
    r.engineFreqOffset = r.speed / r.maxSpeed * r.engineBaseFreq * 1.8 - 18000.0;
  } else {
    r.gear = 3;
    r.engineFreqOffset = r.speed / r.maxSpeed * r.engineBaseFreq * 2.4 - 60000.0;
  }
  if (r.prevGear != r.gear) r.engineLevel += 1.0;
  r.prevGear = r.gear;
}

void UpdateThrottleRoom(GameContext& ctx) {
  RaceState& r = ctx.race;
  r.throttleRoom = 1.0 - r.speed / r.maxSpeed;
}

// Uses the position the last frame left, so a crossing is noticed one frame late.
void FinishTest(GameContext& ctx) {
  if (ctx.race.carPos.z > ctx.race.courseLength) EndRace(ctx);
}

void SpeedClockAndKeys(GameContext& ctx) {
  Kit& kit = ctx.kit;
  RaceState& r = ctx.race;
  if (r.raceEnded == 1) {
    r.speed *= 0.9;  // the car rolls out, paused or not; the keys no longer act
    return;
  }
  if (r.paused != 0) return;

  if (r.started == 1) {
    // The clock is a running sum, so its whole seconds fall where the sum crosses them.
    const double second = std::trunc(r.raceClock);
    r.raceClock += kTickSeconds;
    if (std::trunc(r.raceClock) != second) kit.StartSound(ctx.assets.tickSound, 1, 1);
  }

  // Up is a throttle as well, for players who reach for it first.
  if (KeyHeld(ctx, kKeyLeftShift) || AddedKeyHeld(ctx, kKeyUp)) {
    r.speed = r.speed + r.accel * r.throttleRoom;
    r.engineLevel += kThrottleLevelGain;
  } else {
    r.engineLevel += kCoastLevelGain;
    r.speed *= 0.95;
  }
  r.engineLevel *= 0.9;

  // Left wins when both arrows are held.
  if (KeyHeld(ctx, kKeyLeft)) {
    r.steerRate -= kSteerStep;
  } else if (KeyHeld(ctx, kKeyRight)) {
    r.steerRate += kSteerStep;
  }
}

void MoveCar(GameContext& ctx) {
  RaceState& r = ctx.race;
  r.steerRate *= 0.9;
  r.heading += r.steerRate;
  // Both axes use the new heading; the sums are double, the position keeps floats.
  r.carPos.x = static_cast<float>(r.carPos.x + std::cos(r.heading) * r.speed);
  r.carPos.y = kRideHeight;
  r.carPos.z = static_cast<float>(r.carPos.z + std::sin(-r.heading) * r.speed);
}

// Past the start line the side walls hold the car and cost it a tenth of its speed per frame
// of contact; in the start area leaving the course sideways or backwards ends the race.
void CourseBounds(GameContext& ctx) {
  RaceState& r = ctx.race;
  if (r.carPos.x < kLeftWall) {
    if (r.carPos.z > 0.0f) {
      r.carPos.x = kLeftWall;
      r.speed *= 0.9;
    } else {
      EndRace(ctx);
    }
  }
  if (r.carPos.x > kRightWall) {
    if (r.carPos.z > 0.0f) {
      r.carPos.x = kRightWall;
      r.speed *= 0.9;
    } else {
      EndRace(ctx);
    }
  }
  if (r.carPos.z < kRearLimit) EndRace(ctx);
}

// Runs even after the end: a car that coasts over the line still sets the flag and the chime.
void StartLine(GameContext& ctx) {
  RaceState& r = ctx.race;
  if (!(r.carPos.z > 0.0f)) return;
  r.started = 1;
  if (r.chimePlayed[0] == 0) {
    ctx.kit.StartSound(ctx.assets.checkSound, 1, 1);
    r.chimePlayed[0] = 1;
    r.goFade = 1.0;
  }
}

void PauseStep(GameContext& ctx) {
  Kit& kit = ctx.kit;
  RaceState& r = ctx.race;
  // One press toggles once, however long it is held. The original also pauses its result (and
  // shows the pause over it); under a catalogue's texts Escape leaves the result alone.
  const bool onResult = r.raceEnded == 1 && ctx.texts.translated;
  if (r.pauseKeyLatch.Pressed(!onResult && KeyHeld(ctx, kKeyEscape))) {
    r.paused = r.paused == 0 ? 1 : 0;
  }
  // Both tend to their paused values (255 and 1) within about half a second, and back to 0.
  // The controls panel holds the race quiet but without the pause image: the panel says how
  // the race goes on.
  if (r.paused == 1) {
    if (ctx.controlsPausedRace == 0) r.pauseOverlay += 28.333333333333332;
    r.pauseMute += 0.1111111111111111;
  }
  r.pauseOverlay *= 0.9;
  r.pauseMute *= 0.9;

  // Drawn every frame; at parameter 0 the additive image adds nothing.
  kit.SetBlendMode(kBlendAdd, TruncToInt(r.pauseOverlay));
  kit.DrawImageRotated(TruncToInt(ctx.screenWidth / 2.0), TruncToInt(ctx.screenHeight / 2.0), 1.0,
                       0.0, ctx.assets.pauseImage, 1, 0);
  kit.SetBlendMode(kBlendNone, 0);
}
