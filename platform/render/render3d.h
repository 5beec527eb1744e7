// render3d.h -- the 3D scene of the real kit: models, camera, lights and shadow maps, and the
// OpenGL 3.3 steps that build and draw them. The kit's 3D operations (real_kit_3d.cpp) read and
// write this record directly; what is here is the GL work they share.
//
// Conventions:
// - The world is left-handed with +Y up; model files are read with their own axes unchanged.
// - A model's transform is scale, then rotation about X, then about Y, then about Z, then the
//   position: world = T x Rz x Ry x Rx x S. A rotation about Y by a turns +X into
//   (cos a, 0, -sin a).
// - The projection is fixed: 60 degrees vertical, aspect width / height, near 0.1 t and far
//   t + 20000 with t = trunc(height / 2) / tan 30 degrees. Until SetCameraLookAt is called the
//   camera stands at (width / 2, height / 2, -t) looking along +Z, so that the plane z = 0 shows
//   one world unit a pixel with world (x, y, 0) at screen pixel (x, height - y).
// - Faces show from their front side only (the side from which their corners run clockwise in
//   Metasequoia's view, the side their normals point to); the shadow pass takes both sides.
// - Light directions are the way the light travels (a light shining down is (0, -1, 0)).
//   Until set, the directional light is on, white (diffuse 1, specular 0, ambient 0) and
//   travels along (1, -1, 1). Spot lights are white (diffuse and specular 1, ambient 0); there
//   is no global ambient light, so with every light off only emissive colours show.
// - The spot cone angles are whole angles (as Direct3D's Phi and Theta): full light inside
//   half the inner angle of the axis, none beyond half the outer one, a linear fade between.
// - Only shadow slot 0 is drawn with; other slots are accepted and ignored.
#pragma once

#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/blend.h"
#include "platform/render/lighting_shader.h"
#include "platform/render/shadow_map.h"

struct MqoModel;

struct Render3D {
  struct Batch {
    GLsizei indexCount = 0;
    size_t indexOffset = 0;  // bytes
    float diffuse = 0.8f;
    glm::vec3 ambient{0.6f}, emissive{0.0f}, specular{0.0f};
    float power = 5.0f;
    GLuint texture = 0;  // 0: untextured
  };
  struct Model {
    GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
    // The file's materials in order, each run of materials that light alike in one batch: they
    // differ only in colour, which the vertices carry. Together they hold every index.
    std::vector<Batch> batches;
    GLsizei indexCount = 0;
    std::vector<GLuint> textures;  // owned, shared by the batches
    glm::vec3 position{0.0f}, scale{1.0f}, rotation{0.0f};
    float opacity = 1.0f;
    bool opaque = true;     // every vertex colour and texel has full alpha
    bool textured = false;  // some material has a texture
    glm::vec3 boundsCentre{0.0f};  // the sphere round the model's own points
    float boundsRadius = 0.0f;
    glm::vec3 boxMin{0.0f}, boxMax{0.0f};  // and the box round them
  };
  struct SpotLight {
    bool on = true;
    glm::vec3 position{0.0f}, direction{0.0f, -1.0f, 0.0f};
    float cosOuter = 0.0f, cosInner = 1.0f, range = 0.0f;
    glm::vec3 attenuation{1.0f, 0.0f, 0.0f};
    glm::vec3 diffuse{1.0f}, specular{1.0f}, ambient{0.0f};
  };
  struct DirectionalLight {
    bool on = true;
    glm::vec3 direction{0.0f, -1.0f, 0.0f};  // unit; Render3D starts it at (1, -1, 1)
    glm::vec3 diffuse{1.0f}, specular{0.0f}, ambient{0.0f};
  };

  // Builds the shaders and the default camera; needs a current GL 3.3 context. Width and
  // height are the back buffer's.
  Render3D(int width, int height);
  ~Render3D();
  Render3D(const Render3D&) = delete;
  Render3D& operator=(const Render3D&) = delete;

  // False when the shaders did not build: the kit then keeps no 3D part.
  bool ok() const;
  // The object of a handle, or nullptr for a handle that was never given out.
  Model* FindModel(int model);
  SpotLight* FindLight(int light);
  ShadowMap* FindShadowMap(int shadowMap);
  // Whatever the lit programs read changed: they get it again before their next draw.
  void SceneChanged() { ++sceneVersion; }

  int width, height;
  // Lit programs: bit 0 with textures, bit 1 with shadows, and the number of spot lights on
  // above them (variant = spots x 4 + ...). Those with no spot light or one are built with the
  // renderer, the textured ones of them when the first model with a texture is loaded (the
  // game's own models have none); more lights than the game's one get theirs when first drawn
  // with.
  static constexpr int kVariants = (kMaxSpotLights + 1) * 4;
  static constexpr int kVariantsBuiltFirst = 2 * 4;
  void BuildTexturedVariants();
  LightingProgram lit[kVariants];
  DepthProgram depth;
  GLuint noShadowTexture = 0;  // bound while no map is in use, so the sampler has a texture

  std::vector<std::unique_ptr<Model>> models;
  std::vector<SpotLight> spots;
  std::vector<ShadowMap> shadowMaps;

  glm::mat4 projection{1.0f};
  glm::mat4 viewProjection{1.0f};
  glm::vec3 eye{0.0f};
  DirectionalLight sun;

  int usedShadowMap = -1;    // slot 0
  int activeShadowMap = -1;  // the map a pass is rendering into, or -1
  GLint savedFramebuffer = 0;
  GLint savedViewport[4] = {0, 0, 0, 0};
  glm::mat4 passViewProjection{1.0f};
  CastArea passCast;  // of the running pass

  // Scene uniforms live in the programs; they are sent again only after something changed.
  unsigned sceneVersion = 1;
  unsigned uploadedVersion[kVariants] = {};
  const Batch* loadedMaterial[kVariants] = {};  // the material each program holds
};

// The camera at `eye` looking at `target` (straight up or down, +Z is "up" on screen).
void PointCamera(Render3D& r, glm::vec3 eye, glm::vec3 target);

// A model's buffers and textures from what the MQO reader read from `path` (textures are
// looked up beside it; a missing one leaves its material untextured).
std::unique_ptr<Render3D::Model> BuildModel(const MqoModel& data, const std::string& path);

// World = T x Rz x Ry x Rx x S.
glm::mat4 ModelMatrix(const Render3D::Model& m);
// True when nothing of the placed model can reach the view of `viewProjection`.
bool OutsideView(const Render3D::Model& m, const glm::mat4& world, const glm::mat4& viewProjection);

// Draws the placed model in the lit program for the lights and shadow map in use, with the
// kit's blend mode.
void DrawLitModel(Render3D& r, const Render3D::Model& m, const glm::mat4& world,
                  const BlendState& blend);
// Draws the placed model's depth into the shadow map of the running pass.
void DrawCaster(Render3D& r, const Render3D::Model& m, const glm::mat4& world);
