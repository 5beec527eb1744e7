// race_scene.cpp -- the race in 3D: sky colour, chase camera, car, headlight, the two passes.
#include <cmath>

#include "game/game_math.h"
#include "game/spherical.h"
#include "race/race.h"
#include "race/race_steps.h"

namespace {

constexpr double kCameraDistance = 1000.0;
constexpr double kCameraElevation = 1.3962634015954623;  // 80 degrees: high above the car
constexpr double kCameraYawDivisor = 9.0;
constexpr double kCameraYawDamping = 0.9;
constexpr float kCarScale = 0.1f;
constexpr float kHeadlightHeight = 20.0f;
constexpr float kHeadlightDrop = -0.3f;
constexpr float kShadowHalfWidth = 1000.0f;
constexpr float kShadowFloor = -1.0f;
constexpr float kShadowCeiling = 300.0f;

// The sky of each time of day: white by day, brown in the evening, black at night.
unsigned SkyColor(TimeOfDay time) {
  switch (time) {
    case kEvening:
      return MakeColor(100, 50, 0);
    case kMidnight:
    case kDawn:
      return MakeColor(0, 0, 0);
    default:
      return MakeColor(255, 255, 255);
  }
}

}  // namespace

// The first thing of every race frame; models drawn later cover it.
void DrawRaceBackground(GameContext& ctx) {
  ctx.kit.DrawRectangle(0, 0, static_cast<int>(ctx.screenWidth),
                        static_cast<int>(ctx.screenHeight), SkyColor(ctx.timeOfDay), 1);
}

// The camera hangs high behind the car and swings round after it, taking a tenth of the
// remaining angle each frame. The yaw is kept as a float, so each step rounds to float.
void UpdateChaseCamera(GameContext& ctx) {
  const RaceState& r = ctx.race;
  ctx.cameraYaw = static_cast<float>(static_cast<double>(ctx.cameraYaw) +
                                     (r.heading + kPi) / kCameraYawDivisor);
  ctx.cameraYaw = static_cast<float>(static_cast<double>(ctx.cameraYaw) * kCameraYawDamping);
  const Vec3 cameraPos =
      SphericalOffset(ctx.cameraYaw, kCameraElevation, kCameraDistance, r.carPos);
  ctx.kit.SetCameraLookAt(cameraPos, r.carPos);
}

void PlaceCarAndHeadlight(GameContext& ctx) {
  Kit& kit = ctx.kit;
  const Assets& a = ctx.assets;
  const RaceState& r = ctx.race;
  const Vec3 car = r.carPos;

  kit.SetModelPosition(a.carModel, car);
  kit.SetModelRotation(a.carModel, MakeVec3(0.0f, static_cast<float>(r.heading), 0.0f));
  kit.SetModelScale(a.carModel, MakeVec3(kCarScale, kCarScale, kCarScale));

  // The headlight follows the car whether it is switched on or not.
  kit.SetLightPosition(a.spotLight, MakeVec3(car.x, car.y + kHeadlightHeight, car.z));
  kit.SetLightDirection(a.spotLight,
                        MakeVec3(static_cast<float>(std::cos(r.heading)), kHeadlightDrop,
                                 static_cast<float>(std::sin(-r.heading))));
}

// Only the balls and the car cast shadows.
void BeginShadowPass(GameContext& ctx) { ctx.kit.BeginShadowMapPass(ctx.assets.shadowMap); }

void EndShadowPass(GameContext& ctx) {
  ctx.kit.DrawModel(ctx.assets.carModel);
  ctx.kit.EndShadowMapPass();
}

void DrawMainPass(GameContext& ctx) {
  Kit& kit = ctx.kit;
  const Assets& a = ctx.assets;
  const Vec3 car = ctx.race.carPos;
  kit.UseShadowMap(0, a.shadowMap);
  DrawBalls(ctx);
  kit.DrawModel(a.stageModel);
  // The box round the car's position of this frame serves the next frame's shadow pass.
  kit.SetShadowArea(a.shadowMap,
                    MakeVec3(car.x - kShadowHalfWidth, kShadowFloor, car.z - kShadowHalfWidth),
                    MakeVec3(car.x + kShadowHalfWidth, kShadowCeiling, car.z + kShadowHalfWidth));
  kit.DrawModel(a.carModel);
}

// Last in the race frame, after everything 2D.
void UnbindShadowMap(GameContext& ctx) { ctx.kit.UseShadowMap(0, -1); }
