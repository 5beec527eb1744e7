// ball_field.cpp -- the hundred balls: spin, placement, drawing and the collision test.
#include <cmath>

#include "game/game_math.h"
#include "race/race.h"
#include "race/race_steps.h"

namespace {

constexpr double kBallSpinStep = kFiveDegrees;  // every frame
constexpr float kCarRadius = 20.0f;

// The car is a sphere of radius 20 round its reference point, the ball one of radius size / 2
// round its centre. The mix of single and double precision is the game's own: the across and
// along gaps are squared as floats, the height gap as a double.
bool TouchesCar(const BallSlot& b, Vec3 car) {
  const float dx = b.x - car.x;
  const float dx2 = dx * dx;
  const double dy = static_cast<double>(b.size) / 2.0 - static_cast<double>(car.y);
  const double dy2 = dy * dy;
  const float dz = b.z - car.z;
  const float dz2 = dz * dz;
  const double distance = std::sqrt(dx2 + dy2 + dz2);
  const float reach = b.size / 2.0f + kCarRadius;
  return distance < reach;
}

}  // namespace

int UsedBallCount(const RaceState& race) {
  if (race.ballCount < 0) return 0;
  return race.ballCount < kBallSlots ? race.ballCount : kBallSlots;
}

// Every frame, paused or not: the spin never stops and carries over from race to race.
void SpinBalls(GameContext& ctx) { ctx.race.ballSpin += kBallSpinStep; }

// One model handle is re-placed for every ball.
void DrawBall(GameContext& ctx, int i) {
  Kit& kit = ctx.kit;
  const RaceState& r = ctx.race;
  const int model = ctx.assets.ballModel;
  const BallSlot& b = r.balls[i];
  kit.SetModelScale(model, MakeVec3(b.size, b.size, b.size));
  kit.SetModelPosition(model, MakeVec3(b.x, b.size / 2.0f, b.z));
  kit.SetModelRotation(model, MakeVec3(0.0f, static_cast<float>(r.ballSpin), 0.0f));
  kit.DrawModel(model);
}

void DrawBalls(GameContext& ctx) {
  for (int i = 0; i < UsedBallCount(ctx.race); ++i) DrawBall(ctx, i);
}

// A car still inside the reach is hit again on the next frame, and every ball touched this
// frame plays its own hit sound.
void BallHitTest(GameContext& ctx, int i) {
  RaceState& r = ctx.race;
  if (!TouchesCar(r.balls[i], r.carPos)) return;
  r.speed = -5.0;  // thrown backwards; the speed law brings it back
  ctx.kit.StartSound(ctx.assets.hitSound, 1, 1);
  r.hitFlash = 255.0;
}
