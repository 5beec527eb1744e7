// scene.h -- the 3D scene as the kit's setters leave it: where each model stands, the camera,
// the lights and the shadow maps' settings. Plain data with no GL, written by the real kit
// (real_kit_3d.cpp) and read by the renderer when it draws; and the scene's uniform block, the
// std140 image of it that every lit shader reads.
//
// Conventions (the renderer's, render3d.h): the world is left-handed with +Y up; a model's
// transform is T x Rz x Ry x Rx x S; light directions are the way the light travels.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "kit/kit.h"

// Spot lights the shader takes at once; more are ignored while this many are switched on.
constexpr int kMaxSpotLights = 4;

struct ScenePlacement {
  glm::vec3 position{0.0f}, scale{1.0f}, rotation{0.0f};
  float opacity = 1.0f;  // 0..1
};

struct SceneSpotLight {
  bool on = true;
  glm::vec3 position{0.0f}, direction{0.0f, -1.0f, 0.0f};  // direction unit
  float cosOuter = 0.0f, cosInner = 1.0f, range = 0.0f;  // of half the cone angles
  glm::vec3 attenuation{1.0f, 0.0f, 0.0f};
  glm::vec3 diffuse{1.0f}, specular{1.0f}, ambient{0.0f};
};

// Until set, the directional light (the sun) is on, white (diffuse 1, specular 0, ambient 0)
// and travels along (1, -1, 1).
struct SceneSun {
  bool on = true;
  glm::vec3 direction = glm::normalize(glm::vec3(1.0f, -1.0f, 1.0f));  // unit
  glm::vec3 diffuse{1.0f}, specular{0.0f}, ambient{0.0f};
};

// How a shadow map's next pass looks at the world: the light's direction and the box of what
// casts.
struct SceneShadowArea {
  // The box between two opposite corners; broken corners keep the last.
  void Span(Vec3 corner1, Vec3 corner2);

  glm::vec3 direction{0.0f, -1.0f, 0.0f};  // unit
  glm::vec3 boxMin{-1000.0f, -1.0f, -1000.0f};
  glm::vec3 boxMax{1000.0f, 300.0f, 1000.0f};
};

// What a lit draw reads of the scene: its lights, its camera and the shadow map in use. The
// frame's record keeps a copy for its lit draws (frame_record.h).
struct SceneLook {
  std::vector<SceneSpotLight> spots;  // by light handle
  SceneSun sun;
  glm::mat4 projection{1.0f};  // fixed: 60 degrees vertical, see render3d.h
  glm::mat4 viewProjection{1.0f};
  glm::vec3 eye{0.0f};
  int usedShadowMap = -1;  // slot 0
};
bool operator==(const SceneSpotLight& a, const SceneSpotLight& b);
bool operator==(const SceneSun& a, const SceneSun& b);
bool operator==(const SceneLook& a, const SceneLook& b);

// The look and where each model stands and each shadow map looks.
struct Scene : SceneLook {
  // A picture of width x height, its camera where the renderer's conventions put it first:
  // at (width / 2, height / 2, -t) looking along +Z, one world unit a pixel on the plane z = 0.
  Scene(int width = 1000, int height = 600);

  // What a handle stands for, or nullptr for one never given out.
  ScenePlacement* Model(int handle);
  SceneSpotLight* Spot(int handle);
  SceneShadowArea* ShadowArea(int handle);
  // The camera at `eye` looking at `target` (straight up or down, +Z is "up" on screen).
  void LookAt(glm::vec3 eye, glm::vec3 target);
  // The new light's handle, or -1 beyond 256 of them.
  int AddSpot(const SceneSpotLight& spot);
  // Slot 0 draws with the map (-1: none); other slots and unknown maps are ignored.
  void UseShadowMap(int slot, int shadowMap);

  std::vector<ScenePlacement> models;  // by model handle
  std::vector<SceneShadowArea> shadowAreas;  // by shadow map handle
};

// The kit's values as the scene keeps them.
glm::vec3 ToGlm(Vec3 v);
glm::vec3 ToGlm(ColorF c);
// A unit vector, or `fallback` for a zero or broken one.
glm::vec3 UnitOr(Vec3 v, glm::vec3 fallback);
float Clamp01(float v);  // NaN gives 0
// A spot light, switched on, from the kit's whole cone angles (clamped to 0..pi, the inner
// within the outer) and range.
SceneSpotLight MakeSpotLight(Vec3 position, Vec3 direction, float outerAngle, float innerAngle,
                             float range, float atten0, float atten1, float atten2);

// The scene's uniform block, laid out as std140 lays out the shaders' `Scene` block
// (lighting_shader.cpp): every member a vec4 or a mat4, so the C++ and GLSL layouts agree.
struct SceneBlock {
  glm::mat4 viewProjection;
  glm::mat4 shadowMatrix;  // world to map coordinates and depth 0..1
  glm::vec4 eye;           // xyz
  glm::vec4 sunDirection;  // xyz; w 1 while the sun is on, else 0
  glm::vec4 sunDiffuse, sunSpecular, sunAmbient;  // rgb
  glm::vec4 spotPosition[kMaxSpotLights];
  glm::vec4 spotDirection[kMaxSpotLights];
  glm::vec4 spotCone[kMaxSpotLights];  // cos of half the outer and inner angles, range
  glm::vec4 spotAttenuation[kMaxSpotLights];
  glm::vec4 spotDiffuse[kMaxSpotLights], spotSpecular[kMaxSpotLights],
      spotAmbient[kMaxSpotLights];
  glm::vec4 shadowBias;  // x
};

// The block for the scene as it stands: the first kMaxSpotLights spot lights that are on, in
// handle order, then zeros; the shadow map's matrix and bias as its last pass left them.
SceneBlock MakeSceneBlock(const SceneLook& scene, const glm::mat4& shadowMatrix, float shadowBias);
// The spot lights that are on, as many as the shaders take.
int SpotLightsOn(const SceneLook& scene);
