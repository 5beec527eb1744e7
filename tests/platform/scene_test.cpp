// The real kit's 3D setters as plain data: the scene they leave and the uniform block the lit
// shaders read from it, checked without a window or GL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "platform/real_kit.h"
#include "platform/render/scene.h"

namespace {

constexpr float kPi = 3.14159265f;

void ExpectVec(const glm::vec3& got, const glm::vec3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Without InitLibrary there is no GL, yet every setter is a write to the scene.
TEST(RecordedScene, TheKitsSettersWriteTheSceneWithoutAWindow) {
  RealKit kit;
  const Scene& scene = kit.scene();
  kit.SetDefaultLightEnabled(0);
  kit.SetDefaultLightDirection(MakeVec3(0, -4, 0));
  kit.SetDefaultLightDiffuse(MakeColorF(0.5f, 0.25f, 1, 1));
  kit.SetDefaultLightAmbient(MakeColorF(0.1f, 0.2f, 0.3f, 1));
  EXPECT_FALSE(scene.sun.on);
  ExpectVec(scene.sun.direction, {0, -1, 0}, "the sun's direction, made unit");
  ExpectVec(scene.sun.diffuse, {0.5f, 0.25f, 1}, "the sun's diffuse colour");
  ExpectVec(scene.sun.ambient, {0.1f, 0.2f, 0.3f}, "the sun's ambient colour");
  kit.SetDefaultLightDirection(MakeVec3(0, 0, 0));
  kit.SetDefaultLightDirection(MakeVec3(NAN, 1, 0));
  ExpectVec(scene.sun.direction, {0, -1, 0}, "a zero or broken direction keeps the last");

  EXPECT_EQ(kit.CreateSpotLight(MakeVec3(1, 2, 3), MakeVec3(0, 0, 2), kPi / 2, kPi, -5, 1, 0, 0),
            0);
  EXPECT_EQ(kit.CreateSpotLight(MakeVec3(0, 0, 0), MakeVec3(0, 0, 0), 0, 0, 10, 1, 0, 0), 1);
  ASSERT_EQ(scene.spots.size(), 2u);
  const SceneSpotLight& spot = scene.spots[0];
  ExpectVec(spot.direction, {0, 0, 1}, "the spot's direction, made unit");
  EXPECT_NEAR(spot.cosOuter, std::cos(kPi / 4), 1e-6f) << "half the whole outer angle";
  EXPECT_NEAR(spot.cosInner, spot.cosOuter, 1e-6f) << "the inner cone within the outer";
  EXPECT_EQ(spot.range, 0.0f) << "a negative range";
  ExpectVec(scene.spots[1].direction, {0, -1, 0}, "a zero direction shines down");
  kit.SetLightEnabled(0, 0);
  kit.SetLightPosition(1, MakeVec3(7, 8, 9));
  kit.SetLightDirection(1, MakeVec3(3, 0, 0));
  EXPECT_FALSE(scene.spots[0].on);
  ExpectVec(scene.spots[1].position, {7, 8, 9}, "the moved spot");
  ExpectVec(scene.spots[1].direction, {1, 0, 0}, "the turned spot");

  kit.SetCameraLookAt(MakeVec3(10, 20, 30), MakeVec3(10, 20, 40));
  ExpectVec(scene.eye, {10, 20, 30}, "the camera");

  // Handles never given out (no model loads and no map is made without GL) change nothing.
  for (int handle : {-1, 0, 2, 1 << 30}) {
    kit.SetModelPosition(handle, MakeVec3(1, 1, 1));
    kit.SetLightEnabled(handle == 0 ? 2 : handle, 1);
    kit.SetShadowArea(handle, MakeVec3(0, 0, 0), MakeVec3(1, 1, 1));
    kit.UseShadowMap(0, handle);
  }
  EXPECT_TRUE(scene.models.empty());
  EXPECT_TRUE(scene.shadowAreas.empty());
  EXPECT_FALSE(scene.spots[0].on);
  EXPECT_EQ(scene.usedShadowMap, -1);
  kit.DrawModel(0);  // nothing to draw with: harmless
  kit.BeginShadowMapPass(0);
  kit.EndShadowMapPass();
}

// Two looks are the same only when every light, the camera and the map in use are: a lit draw
// recorded with a look that compared equal to another would be drawn with the other's lights.
TEST(RecordedScene, LooksDifferInEveryPartALitDrawReads) {
  Scene base;
  base.spots.push_back(MakeSpotLight(MakeVec3(1, 2, 3), MakeVec3(0, -1, 0), 1.0f, 0.5f, 50.0f,
                                     1, 0, 0));
  struct Change {
    const char* what;
    void (*apply)(SceneLook&);
  } changes[] = {
      {"the sun switched off", [](SceneLook& l) { l.sun.on = false; }},
      {"the sun's direction", [](SceneLook& l) { l.sun.direction.x += 0.5f; }},
      {"the sun's diffuse", [](SceneLook& l) { l.sun.diffuse.g = 0.5f; }},
      {"the sun's specular", [](SceneLook& l) { l.sun.specular.b = 0.5f; }},
      {"the sun's ambient", [](SceneLook& l) { l.sun.ambient.r = 0.5f; }},
      {"a spot switched off", [](SceneLook& l) { l.spots[0].on = false; }},
      {"a spot moved", [](SceneLook& l) { l.spots[0].position.y = 9; }},
      {"a spot turned", [](SceneLook& l) { l.spots[0].direction.x = 1; }},
      {"a spot's outer cone", [](SceneLook& l) { l.spots[0].cosOuter = 0.1f; }},
      {"a spot's inner cone", [](SceneLook& l) { l.spots[0].cosInner = 0.9f; }},
      {"a spot's range", [](SceneLook& l) { l.spots[0].range = 7; }},
      {"a spot's attenuation", [](SceneLook& l) { l.spots[0].attenuation.z = 2; }},
      {"a spot's diffuse", [](SceneLook& l) { l.spots[0].diffuse.r = 0; }},
      {"a spot's specular", [](SceneLook& l) { l.spots[0].specular.g = 0; }},
      {"a spot's ambient", [](SceneLook& l) { l.spots[0].ambient.b = 1; }},
      {"a spot added", [](SceneLook& l) { l.spots.push_back(l.spots[0]); }},
      {"the camera moved", [](SceneLook& l) { l.eye.z = -5; }},
      {"the camera turned", [](SceneLook& l) { l.viewProjection[0][1] = 0.25f; }},
      {"the projection", [](SceneLook& l) { l.projection[1][1] = 3; }},
      {"the map in use", [](SceneLook& l) { l.usedShadowMap = 0; }},
  };
  const SceneLook look = base;
  EXPECT_TRUE(look == base);
  for (const Change& c : changes) {
    SceneLook changed = look;
    c.apply(changed);
    EXPECT_FALSE(changed == look) << c.what;
  }
  base.models.resize(3);  // where the models stand is no part of the look
  EXPECT_TRUE(look == base);
}

// A shadow map's area spans its two corners in any order; slot 0 alone takes a map in use.
TEST(RecordedScene, ShadowAreasAndTheMapInUse) {
  Scene scene;
  scene.shadowAreas.resize(2);
  SceneShadowArea& area = scene.shadowAreas[1];
  area.Span(MakeVec3(10, -5, 3), MakeVec3(-10, 5, -3));
  ExpectVec(area.boxMin, {-10, -5, -3}, "the box's low corner");
  ExpectVec(area.boxMax, {10, 5, 3}, "the box's high corner");
  area.Span(MakeVec3(INFINITY, 0, 0), MakeVec3(0, 0, 0));
  ExpectVec(area.boxMax, {10, 5, 3}, "broken corners keep the box");
  struct Use {
    int slot, map, inUse;
  } uses[] = {{0, 1, 1}, {1, 0, 1}, {0, 2, 1}, {0, -1, -1}, {0, 0, 0}, {3, -1, 0}};
  for (const Use& u : uses) {
    scene.UseShadowMap(u.slot, u.map);
    EXPECT_EQ(scene.usedShadowMap, u.inUse) << "slot " << u.slot << ", map " << u.map;
  }
}

// The block the shaders read: the first four spot lights that are on, in handle order.
TEST(RecordedScene, TheBlockHoldsTheLightsThatAreOnInHandleOrder) {
  Scene scene;
  for (int i = 0; i < 7; ++i) {
    scene.spots.push_back(MakeSpotLight(MakeVec3(static_cast<float>(i), 0, 0), MakeVec3(0, -1, 0),
                                        1.0f, 0.5f, 100.0f + i, 1, 0.5f, 0.25f));
  }
  scene.spots[1].on = false;
  scene.spots[3].on = false;
  scene.sun.on = false;
  scene.sun.specular = glm::vec3(0.25f);
  EXPECT_EQ(SpotLightsOn(scene), kMaxSpotLights);
  const glm::mat4 shadow(2.0f);
  const SceneBlock block = MakeSceneBlock(scene, shadow, 0.125f);
  const float expectedX[kMaxSpotLights] = {0, 2, 4, 5};
  for (int i = 0; i < kMaxSpotLights; ++i) {
    EXPECT_EQ(block.spotPosition[i].x, expectedX[i]) << "spot " << i;
    EXPECT_EQ(block.spotCone[i].z, 100.0f + expectedX[i]) << "spot " << i << "'s range";
    EXPECT_NEAR(block.spotCone[i].x, std::cos(0.5f), 1e-6f) << "spot " << i;
    EXPECT_NEAR(block.spotCone[i].y, std::cos(0.25f), 1e-6f) << "spot " << i;
    EXPECT_EQ(block.spotAttenuation[i], glm::vec4(1, 0.5f, 0.25f, 0)) << "spot " << i;
  }
  EXPECT_EQ(block.sunDirection.w, 0.0f) << "the sun is off";
  EXPECT_EQ(block.sunSpecular, glm::vec4(0.25f, 0.25f, 0.25f, 0));
  EXPECT_EQ(block.shadowMatrix, shadow);
  EXPECT_EQ(block.shadowBias.x, 0.125f);

  scene.spots.resize(1);
  const SceneBlock one = MakeSceneBlock(scene, shadow, 0.0f);
  EXPECT_EQ(SpotLightsOn(scene), 1);
  for (int i = 1; i < kMaxSpotLights; ++i) {
    EXPECT_EQ(one.spotDiffuse[i], glm::vec4(0.0f)) << "no light in place " << i;
  }
}

// The block's C++ layout is std140's for the shaders' `Scene` block: vec4s and mat4s, each at
// the offset std140 gives it.
TEST(RecordedScene, TheBlockIsLaidOutAsStd140) {
  struct Member {
    const char* name;
    size_t offset, std140;
  } members[] = {
      {"viewProjection", offsetof(SceneBlock, viewProjection), 0},
      {"shadowMatrix", offsetof(SceneBlock, shadowMatrix), 64},
      {"eye", offsetof(SceneBlock, eye), 128},
      {"sunDirection", offsetof(SceneBlock, sunDirection), 144},
      {"sunAmbient", offsetof(SceneBlock, sunAmbient), 192},
      {"spotPosition", offsetof(SceneBlock, spotPosition), 208},
      {"spotCone", offsetof(SceneBlock, spotCone), 208 + 2 * 64},
      {"spotAmbient", offsetof(SceneBlock, spotAmbient), 208 + 6 * 64},
      {"shadowBias", offsetof(SceneBlock, shadowBias), 208 + 7 * 64},
  };
  for (const Member& m : members) EXPECT_EQ(m.offset, m.std140) << m.name;
  EXPECT_EQ(sizeof(SceneBlock), 208u + 7 * 64 + 16);
}

// Until the camera is set, the plane z = 0 shows one world unit a pixel, world (x, y, 0) at
// screen pixel (x, height - y).
TEST(RecordedScene, TheFirstCameraShowsThePlaneZeroPixelForUnit) {
  const Scene scene(1000, 600);
  const glm::vec2 points[] = {{500, 300}, {0, 0}, {1000, 600}, {250, 450}};
  for (const glm::vec2& p : points) {
    const glm::vec4 clip = scene.viewProjection * glm::vec4(p.x, p.y, 0.0f, 1.0f);
    const float x = (clip.x / clip.w + 1.0f) * 500.0f, y = (1.0f - clip.y / clip.w) * 300.0f;
    EXPECT_NEAR(x, p.x, 0.01f) << "world " << p.x << ", " << p.y;
    EXPECT_NEAR(y, 600.0f - p.y, 0.01f) << "world " << p.x << ", " << p.y;
  }
}

}  // namespace
