// lighting.cpp -- the five lighting presets of the times of day.
#include <cmath>

#include "game/lighting.h"

namespace {

struct LightingPreset {
  bool defaultLightOn;
  bool changesLight;  // false: colours and both directions stay as the last preset left them
  ColorF diffuse, specular, ambient;
  double lightAngle;  // horizontal angle of both directions
  float lightDrop;    // y of the built-in light's direction
  float shadowDrop;   // y of the shadow light's direction
  bool spotLightOn;   // the car's headlight
};

// From kEarlyMorning to kDawn in turn. The low evening and dawn sun throws the shadows a little
// steeper than it lights.
const LightingPreset kPresets[kDawn] = {
    {true, true, {1.0f, 0.8f, 1.0f, 0}, {1.0f, 0.8f, 1.0f, 0}, {1.0f, 0.8f, 1.0f, 0},
     0.6108652381980149, -0.5f, -0.5f, false},
    {true, true, {0.7f, 0.7f, 0.7f, 0}, {0.7f, 0.7f, 0.7f, 0}, {0.7f, 0.7f, 0.7f, 0},
     -0.9599310885968804, -1.0f, -1.0f, false},
    {true, true, {1.0f, 0.7f, 0.0f, 0}, {1.0f, 0.6f, 0.0f, 0}, {1.0f, 0.3f, 0.0f, 0},
     -1.6580627893946114, -0.25f, -0.3f, false},
    // Midnight: only the headlight; the shadows still fall as the previous preset cast them.
    {false, false, {}, {}, {}, 0.0, 0.0f, 0.0f, true},
    {true, true, {0.1f, 0.1f, 0.2f, 0}, {0.1f, 0.1f, 0.2f, 0}, {0.1f, 0.1f, 0.2f, 0},
     1.3089969389957459, -0.25f, -0.3f, true},
};

// (cos a, drop, sin(-a)): x and z worked out in double, stored as float.
Vec3 Direction(double angle, float drop) {
  return MakeVec3(static_cast<float>(std::cos(angle)), drop, static_cast<float>(std::sin(-angle)));
}

}  // namespace

void ApplyLightingPreset(GameContext& ctx, TimeOfDay time) {
  if (time < kEarlyMorning || time > kDawn) return;
  const LightingPreset& p = kPresets[time - kEarlyMorning];
  Kit& kit = ctx.kit;
  kit.SetDefaultLightEnabled(p.defaultLightOn ? 1 : 0);
  if (p.changesLight) {
    kit.SetDefaultLightDiffuse(MakeColorF(p.diffuse.r, p.diffuse.g, p.diffuse.b, p.diffuse.a));
    kit.SetDefaultLightSpecular(
        MakeColorF(p.specular.r, p.specular.g, p.specular.b, p.specular.a));
    kit.SetDefaultLightAmbient(MakeColorF(p.ambient.r, p.ambient.g, p.ambient.b, p.ambient.a));
    kit.SetDefaultLightDirection(Direction(p.lightAngle, p.lightDrop));
    kit.SetShadowLightDirection(ctx.assets.shadowMap, Direction(p.lightAngle, p.shadowDrop));
  }
  kit.SetLightEnabled(ctx.assets.spotLight, p.spotLightOn ? 1 : 0);
}

TimeOfDay DrawTimeOfDay(Kit& kit) { return static_cast<TimeOfDay>(kit.RandomUpTo(4) + 1); }
