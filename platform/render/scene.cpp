// scene.cpp -- the 3D scene's plain data: handles, the camera's matrices, lights, the block.
#include "platform/render/scene.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr double kFovY = 1.0471975803375244;  // 60 degrees

// The range check that all the handle lookups share. The pointer leads into the vector itself, so
// it lasts only until that vector grows.
template <typename T>
T* At(std::vector<T>& items, int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= items.size()) return nullptr;
  return &items[handle];
}

}  // namespace

glm::vec3 ToGlm(Vec3 v) { return glm::vec3(v.x, v.y, v.z); }
glm::vec3 ToGlm(ColorF c) { return glm::vec3(c.r, c.g, c.b); }

// Scales v to length 1. The test is written as a negated "greater than" so that a NaN length fails
// it too; zero, tiny and overflowing vectors also take the fallback.
glm::vec3 UnitOr(Vec3 v, glm::vec3 fallback) {
  const glm::vec3 d = ToGlm(v);
  const float length = glm::length(d);
  if (!(length > 1e-12f) || !std::isfinite(length)) return fallback;
  return d / length;
}

// Anything not finite becomes 0, so positive infinity gives 0 and not 1.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

SceneSpotLight MakeSpotLight(Vec3 position, Vec3 direction, float outerAngle, float innerAngle,
                             float range, float atten0, float atten1, float atten2) {
  SceneSpotLight s;
  s.position = ToGlm(position);
  s.direction = UnitOr(direction, glm::vec3(0.0f, -1.0f, 0.0f));
  // The angles are whole cone angles; the shader tests half of each.
  const float pi = 3.14159265f;
  // The outer angle is settled first because it is the upper limit of the inner one: outer 1.0
  // with inner 1.5 gives 1.0 for both. So cosInner is never below cosOuter.
  const float outer = std::isfinite(outerAngle) ? std::clamp(outerAngle, 0.0f, pi) : 0.0f;
  const float inner = std::isfinite(innerAngle) ? std::clamp(innerAngle, 0.0f, outer) : 0.0f;
  s.cosOuter = std::cos(outer / 2.0f);
  s.cosInner = std::cos(inner / 2.0f);
  s.range = std::isfinite(range) ? std::max(range, 0.0f) : 0.0f;
  s.attenuation = glm::vec3(atten0, atten1, atten2);
  return s;
}

Scene::Scene(int width, int height) {
  // The distance at which half the picture's height spans 30 degrees: height 480 gives 240 / tan
  // 30 = about 415.7, so near is about 41.6 and far about 20415.7.
  const double t = std::trunc(height / 2) / std::tan(kFovY / 2.0);
  projection = glm::perspectiveLH_NO(static_cast<float>(kFovY),
                                     static_cast<float>(width) / static_cast<float>(height),
                                     static_cast<float>(0.1 * t), static_cast<float>(t + 20000.0));
  // Needs the projection set above, since LookAt multiplies it into viewProjection.
  LookAt(glm::vec3(width / 2.0f, height / 2.0f, static_cast<float>(-t)),
         glm::vec3(width / 2.0f, height / 2.0f, 0.0f));
}

ScenePlacement* Scene::Model(int handle) { return At(models, handle); }
SceneSpotLight* Scene::Spot(int handle) { return At(spots, handle); }
SceneShadowArea* Scene::ShadowArea(int handle) { return At(shadowAreas, handle); }

void Scene::LookAt(glm::vec3 eyeAt, glm::vec3 target) {
  glm::vec3 forward = target - eyeAt;
  // An eye that stands on its target has no direction to normalize, so it looks along +Z.
  if (!(glm::length(forward) > 1e-12f)) forward = glm::vec3(0.0f, 0.0f, 1.0f);
  forward = glm::normalize(forward);
  glm::vec3 up(0.0f, 1.0f, 0.0f);
  // Within about 0.8 degrees of the vertical, +Y is nearly parallel to the view and gives no
  // usable sideways axis; +Z takes its place.
  if (std::fabs(forward.y) > 0.9999f) up = glm::vec3(0.0f, 0.0f, 1.0f);
  viewProjection = projection * glm::lookAtLH(eyeAt, eyeAt + forward, up);
  eye = eyeAt;
}

// Returns the new light's handle, its index in spots, or -1 once 256 are held. Adding may move the
// lights, so pointers from Spot must be fetched again.
int Scene::AddSpot(const SceneSpotLight& spot) {
  if (spots.size() >= 256) return -1;
  spots.push_back(spot);
  return static_cast<int>(spots.size() - 1);
}

// A shadowMap of -1 turns shadows off; another slot or an unknown handle leaves the present choice
// standing.
void Scene::UseShadowMap(int slot, int shadowMap) {
  if (slot != 0 || (shadowMap != -1 && ShadowArea(shadowMap) == nullptr)) return;
  usedShadowMap = shadowMap;
}

void SceneShadowArea::Span(Vec3 corner1, Vec3 corner2) {
  const glm::vec3 a = ToGlm(corner1), b = ToGlm(corner2);
  // One sum tests all six coordinates, as an infinity or NaN in any of them carries through; the
  // old box then stays.
  if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) return;
  boxMin = glm::min(a, b);
  boxMax = glm::max(a, b);
}

// Must count as MakeSceneBlock fills its slots, because this number picks the lit program that
// reads them.
int SpotLightsOn(const SceneLook& scene) {
  int on = 0;
  for (const SceneSpotLight& s : scene.spots) on += s.on ? 1 : 0;
  return std::min(on, kMaxSpotLights);
}

SceneBlock MakeSceneBlock(const SceneLook& scene, const glm::mat4& shadowMatrix,
                          float shadowBias) {
  SceneBlock b;
  b.viewProjection = scene.viewProjection;
  b.shadowMatrix = shadowMatrix;
  b.eye = glm::vec4(scene.eye, 0.0f);
  // The fourth component carries the on switch.
  b.sunDirection = glm::vec4(scene.sun.direction, scene.sun.on ? 1.0f : 0.0f);
  b.sunDiffuse = glm::vec4(scene.sun.diffuse, 0.0f);
  b.sunSpecular = glm::vec4(scene.sun.specular, 0.0f);
  b.sunAmbient = glm::vec4(scene.sun.ambient, 0.0f);
  const glm::vec4 zero(0.0f);
  for (int i = 0; i < kMaxSpotLights; ++i) {
    // Unused slots are cleared because UseSceneBlock compares whole blocks byte by byte; leftover
    // values would look like a change.
    b.spotPosition[i] = b.spotDirection[i] = b.spotCone[i] = b.spotAttenuation[i] = zero;
    b.spotDiffuse[i] = b.spotSpecular[i] = b.spotAmbient[i] = zero;
  }
  int count = 0;
  for (const SceneSpotLight& s : scene.spots) {
    // Lights that are on are packed from slot 0 in handle order: with the first off and the second
    // on, the second fills slot 0. Those past the limit are dropped.
    if (!s.on || count == kMaxSpotLights) continue;
    b.spotPosition[count] = glm::vec4(s.position, 0.0f);
    b.spotDirection[count] = glm::vec4(s.direction, 0.0f);
    b.spotCone[count] = glm::vec4(s.cosOuter, s.cosInner, s.range, 0.0f);
    b.spotAttenuation[count] = glm::vec4(s.attenuation, 0.0f);
    b.spotDiffuse[count] = glm::vec4(s.diffuse, 0.0f);
    b.spotSpecular[count] = glm::vec4(s.specular, 0.0f);
    b.spotAmbient[count] = glm::vec4(s.ambient, 0.0f);
    ++count;
  }
  b.shadowBias = glm::vec4(shadowBias, 0.0f, 0.0f, 0.0f);
  return b;
}

bool operator==(const SceneSpotLight& a, const SceneSpotLight& b) {
  return a.on == b.on && a.position == b.position && a.direction == b.direction &&
         a.cosOuter == b.cosOuter && a.cosInner == b.cosInner && a.range == b.range &&
         a.attenuation == b.attenuation && a.diffuse == b.diffuse && a.specular == b.specular &&
         a.ambient == b.ambient;
}

bool operator==(const SceneSun& a, const SceneSun& b) {
  return a.on == b.on && a.direction == b.direction && a.diffuse == b.diffuse &&
         a.specular == b.specular && a.ambient == b.ambient;
}

// Spot lights compare in order, those switched off included, so altering an unlit one still makes
// two looks differ.
bool operator==(const SceneLook& a, const SceneLook& b) {
  return a.usedShadowMap == b.usedShadowMap && a.eye == b.eye &&
         a.viewProjection == b.viewProjection && a.projection == b.projection && a.sun == b.sun &&
         a.spots == b.spots;
}
