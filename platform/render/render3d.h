// render3d.h -- the 3D drawing of the real kit: models, lit by the scene's lights as its camera
// sees them, and shadow maps, drawn with OpenGL 3.3. The frame's executor (frame_state.h) hands
// it the recorded draws and shadow passes, each with the scene as it stood when recorded
// (plain data, scene.h and frame_record.h).
//
// Conventions:
// - The world is left-handed with +Y up; model files are read with their own axes unchanged.
// - A model's transform is scale, then rotation about X, then about Y, then about Z, then the
//   position: world = T x Rz x Ry x Rx x S. A rotation about Y by a turns +X into
//   (cos a, 0, -sin a).
// - The projection is fixed: 60 degrees vertical, aspect width / height, near 0.1 t and far
//   t + 20000 with t = trunc(height / 2) / tan 30 degrees. Until the camera is set the
//   camera stands at (width / 2, height / 2, -t) looking along +Z, so that the plane z = 0 shows
//   one world unit a pixel with world (x, y, 0) at screen pixel (x, height - y).
// - Faces show from their front side only (the side from which their corners run clockwise in
//   Metasequoia's view, the side their normals point to); the shadow pass takes both sides.
// - Light directions are the way the light travels (a light shining down is (0, -1, 0)).
//   Until set, the directional light (the sun) is on, white (diffuse 1, specular 0, ambient 0)
//   and travels along (1, -1, 1). Spot lights are white (diffuse and specular 1, ambient 0);
//   there is no global ambient light, so with every light off only emissive colours show.
// - The spot cone angles are whole angles (as Direct3D's Phi and Theta): full light inside
//   half the inner angle of the axis, none beyond half the outer one, a linear fade between.
// - Only shadow slot 0 is drawn with; other slots are accepted and ignored.
// - Handles are indices from 0; a handle never given out makes a call do nothing.
#pragma once

#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "platform/render/blend.h"
#include "platform/render/frame_record.h"
#include "platform/render/lighting_shader.h"
#include "platform/render/scene.h"
#include "platform/render/scene_model.h"
#include "platform/render/shadow_map.h"

class FrameState;

class Render3D {
 public:
  using Model = SceneModel;

  // Builds the shaders; needs a current GL 3.3 context. It attaches itself to `frame` as the
  // drawer of its recorded models and shadow passes, and draws what `frame` still holds of
  // them before it goes.
  explicit Render3D(FrameState& frame);
  ~Render3D();
  Render3D(const Render3D&) = delete;
  Render3D& operator=(const Render3D&) = delete;

  // False when the shaders did not build: the kit then keeps no 3D part.
  bool ok() const;

  // ---- Models ----
  // A model from an MQO file, read as far as it goes (a part read is said on stderr); -1 for
  // an empty path or a file that is missing or holds no model. Its textures take their share of
  // budget (when given); one that it does not hold is left out, as a missing one. Its handle
  // is also its place in the scene's models.
  int LoadModel(const std::string& file, PictureBudget* budget = nullptr);
  // A recorded model draw: into the map of a running shadow pass, or lit into the picture with
  // its blend mode, placed and lit as recorded.
  void Draw(const ModelDraw& draw, const SceneLook& look);

  // ---- Shadow maps ----
  // -1 beyond 16 maps or where the driver cannot render to one of that size. Its handle is
  // also its place in the scene's shadow areas.
  int CreateShadowMap(int width, int height);
  // Models drawn between these render as casters into the map, over the area.
  void BeginShadowPass(int shadowMap, const SceneShadowArea& area);
  void EndShadowPass();  // lit drawing goes to the picture again

 private:
  // What a lit draw sends each program it uses.
  struct PlacedModel {
    const glm::mat4& world;
    glm::mat3 normalMatrix;
    float alpha, invert;
  };

  // The object of a handle, or nullptr for a handle that was never given out.
  Model* FindModel(int model);
  ShadowMap* FindShadowMap(int shadowMap);
  // The shadow map the scene uses that a pass has rendered, or nullptr.
  const ShadowMap* UsedShadowMap() const;
  void BuildTexturedVariants();

  // Drawing (render3d_draw.cpp).
  int Variant(const Model& m) const;
  // The scene's block as it stands, in the uniform buffer the lit programs read.
  void UseSceneBlock();
  void DrawLit(const Model& m, const ModelDraw& draw);
  void DrawBatches(const Model& m, const PlacedModel& placed, int variant);
  // The same within the rectangle (scissored); nothing for an empty one.
  void DrawBatches(const Model& m, const PlacedModel& placed, int variant, const PixelRect& rect);
  void DrawCaster(const Model& m, const glm::mat4& world);

  FrameState& frame_;
  const SceneLook* look_ = nullptr;  // of the draw under way
  // Lit programs: bit 0 with textures, bit 1 with shadows, and the number of spot lights on
  // above them (variant = spots x 4 + ...). Those with no spot light or one are built with the
  // renderer, the textured ones of them when the first model with a texture is loaded (the
  // game's own models have none); more lights than the game's one get theirs when first drawn
  // with.
  static constexpr int kVariants = (kMaxSpotLights + 1) * 4;
  static constexpr int kVariantsBuiltFirst = 2 * 4;
  LightingProgram lit_[kVariants];
  DepthProgram depth_;
  GLuint noShadowTexture_ = 0;  // bound while no map is in use, so the sampler has a texture

  std::vector<std::unique_ptr<Model>> models_;
  std::vector<ShadowMap> shadowMaps_;

  int activeShadowMap_ = -1;  // the map a pass is rendering into, or -1
  glm::mat4 passViewProjection_{1.0f};
  CastArea passCast_;  // of the running pass

  // The scene block in GL: a buffer of its own for each change, so that a change never waits
  // for the draws that read the one before.
  GLuint sceneBuffer_ = 0;
  SceneBlock uploadedBlock_{};
  const Model::Batch* loadedMaterial_[kVariants] = {};  // the material each program holds
};
