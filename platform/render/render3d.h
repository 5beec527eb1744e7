// render3d.h -- models, camera, lights and the shadow map, drawn with OpenGL 3.3.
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
#include "platform/kit.h"
#include "platform/render/lighting_shader.h"
#include "platform/render/shadow_map.h"

class Render3D {
 public:
  // Needs a current GL 3.3 context; width and height are the back buffer's.
  Render3D(int width, int height);
  ~Render3D();
  Render3D(const Render3D&) = delete;
  Render3D& operator=(const Render3D&) = delete;

  // False when the shaders did not build: every call then does nothing.
  bool ok() const;

  int LoadModel(const std::string& path);
  void SetModelPosition(int model, Vec3 position);
  void SetModelScale(int model, Vec3 scale);
  void SetModelRotation(int model, Vec3 radians);
  void SetModelOpacity(int model, float opacity);
  void DrawModel(int model, const BlendState& blend);
  void SetCameraLookAt(Vec3 position, Vec3 target);

  void SetDefaultLightEnabled(bool on);
  void SetDefaultLightDirection(Vec3 direction);
  void SetDefaultLightDiffuse(ColorF color);
  void SetDefaultLightSpecular(ColorF color);
  void SetDefaultLightAmbient(ColorF color);
  int CreateSpotLight(Vec3 position, Vec3 direction, float outerAngle, float innerAngle,
                      float range, float atten0, float atten1, float atten2);
  void SetLightEnabled(int light, bool on);
  void SetLightPosition(int light, Vec3 position);
  void SetLightDirection(int light, Vec3 direction);

  int CreateShadowMap(int width, int height);
  void SetShadowLightDirection(int shadowMap, Vec3 direction);
  void SetShadowArea(int shadowMap, Vec3 corner1, Vec3 corner2);
  void BeginShadowMapPass(int shadowMap);
  void EndShadowMapPass();
  void UseShadowMap(int slot, int shadowMap);

 private:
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
    std::vector<Batch> batches;
    std::vector<GLuint> textures;  // owned, shared by the batches
    glm::vec3 position{0.0f}, scale{1.0f}, rotation{0.0f};
    float opacity = 1.0f;
    bool opaque = true;     // every vertex colour and texel has full alpha
    bool textured = false;  // some material has a texture
    glm::vec3 boundsCentre{0.0f};  // the sphere round the model's own points
    float boundsRadius = 0.0f;
  };
  struct SpotLight {
    bool on = true;
    glm::vec3 position{0.0f}, direction{0.0f, -1.0f, 0.0f};
    float cosOuter = 0.0f, cosInner = 1.0f, range = 0.0f;
    glm::vec3 attenuation{1.0f, 0.0f, 0.0f};
    glm::vec3 diffuse{1.0f}, specular{1.0f}, ambient{0.0f};
  };

  Model* FindModel(int model);
  SpotLight* FindLight(int light);
  ShadowMap* FindShadowMap(int shadowMap);
  // The lit program variant for the lights and shadow map in use and the model's textures.
  int Variant(const Model& m) const;
  void UploadScene(const LightingProgram& p);
  glm::mat4 ModelMatrix(const Model& m) const;
  // True when nothing of the placed model can reach the view of `viewProjection`.
  bool OutsideView(const Model& m, const glm::mat4& world, const glm::mat4& viewProjection) const;

  int width_, height_;
  // Lit programs: bit 0 with spot lights, bit 1 with shadows, bit 2 with textures.
  static constexpr int kVariants = 8;
  LightingProgram lit_[kVariants];
  DepthProgram depth_;
  GLuint noShadowTexture_ = 0;  // bound while no map is in use, so the sampler has a texture

  std::vector<std::unique_ptr<Model>> models_;
  std::vector<SpotLight> spots_;
  std::vector<ShadowMap> shadowMaps_;

  glm::mat4 projection_;
  glm::mat4 viewProjection_;
  glm::vec3 eye_;

  bool dirOn_ = true;
  glm::vec3 dirDirection_{0.0f, -1.0f, 0.0f};
  glm::vec3 dirDiffuse_{1.0f}, dirSpecular_{0.0f}, dirAmbient_{0.0f};

  int usedShadowMap_ = -1;    // slot 0
  int activeShadowMap_ = -1;  // the map a pass is rendering into, or -1
  GLint savedFramebuffer_ = 0;
  GLint savedViewport_[4] = {0, 0, 0, 0};
  glm::mat4 passViewProjection_{1.0f};

  // Scene uniforms live in the program; they are sent again only after something changed.
  unsigned sceneVersion_ = 1;
  unsigned uploadedVersion_[kVariants] = {};
  const Batch* loadedMaterial_[kVariants] = {};  // the material each program holds
};
