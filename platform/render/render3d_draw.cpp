// render3d_draw.cpp -- the 3D scene's draws: models lit into the picture, with the lights and
// shadow map in use, and casters into a shadow map.
#include <algorithm>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/frame_state.h"
#include "platform/render/pass_state.h"
#include "platform/render/render3d.h"
#include "platform/render/shadow_reach.h"

namespace {

constexpr float kShadowBiasWorld = 0.5f;  // world units along the light, against acne
// Texels round the casters' area that a lookup may still read: the four texels of its filter
// and one more for the edges of rasterised casters.
constexpr float kShadowReachTexels = 3.0f;

}  // namespace

// The lit program variant for the lights and shadow map in use and the model's textures.
int Render3D::Variant(const Model& m) const {
  const SceneSun& sun = look_->sun;
  // The shadow only takes away the directional light's diffuse and specular terms: with that
  // light off or black (the midnight race, lit by the headlight alone) the lookup could not
  // change a pixel.
  const bool sunlit = sun.on && (sun.diffuse != glm::vec3(0.0f) || sun.specular != glm::vec3(0.0f));
  const bool shadowed = UsedShadowMap() != nullptr && sunlit;
  return SpotLightsOn(*look_) * 4 + (shadowed ? 2 : 0) + (m.textured ? 1 : 0);
}

void Render3D::UseSceneBlock() {
  const ShadowMap* map = UsedShadowMap();
  const SceneBlock block =
      map != nullptr ? MakeSceneBlock(*look_, map->passMatrix,
                                      kShadowBiasWorld / std::max(map->passDepthRange, 1.0f))
                     : MakeSceneBlock(*look_, uploadedBlock_.shadowMatrix,
                                      uploadedBlock_.shadowBias.x);
  if (sceneBuffer_ != 0 && std::memcmp(&block, &uploadedBlock_, sizeof block) == 0) return;
  // A new buffer rather than new contents: software GL would wait for the draws still queued
  // that read the old ones.
  if (sceneBuffer_ != 0) glDeleteBuffers(1, &sceneBuffer_);
  glGenBuffers(1, &sceneBuffer_);
  glBindBuffer(GL_UNIFORM_BUFFER, sceneBuffer_);
  glBufferData(GL_UNIFORM_BUFFER, sizeof block, &block, GL_STATIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, kSceneBlockBinding, sceneBuffer_);
  uploadedBlock_ = block;
}

void Render3D::DrawCaster(const Model& m, const glm::mat4& world) {
  // Casters: depth only, both sides, pushed back by their slope so that lit surfaces do not
  // shadow themselves (pass_state.cpp).
  const ShadowMap& map = shadowMaps_[activeShadowMap_];
  SetPassState(Pass::kCaster, PassTarget{map.framebuffer, map.width, map.height});
  glBindVertexArray(m.vao);
  glUseProgram(depth_.program);
  glUniformMatrix4fv(depth_.model, 1, GL_FALSE, glm::value_ptr(world));
  // Depth alone does not care for materials: every triangle in one draw.
  glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
}

// The model's batches in one program variant.
void Render3D::DrawBatches(const Model& m, const PlacedModel& placed, int variant) {
  if (lit_[variant].program == 0) {
    lit_[variant] = MakeLightingProgram(variant / 4, (variant & 2) != 0, (variant & 1) != 0);
  }
  const LightingProgram& lit = lit_[variant];
  if (lit.program == 0) return;  // refused by the driver (its log went to stderr): not drawn
  glUseProgram(lit.program);
  glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(placed.world));
  glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(placed.normalMatrix));
  glUniform1f(lit.alphaScale, placed.alpha);
  glUniform1f(lit.invert, placed.invert);
  for (const Model::Batch& b : m.batches) {
    if (loadedMaterial_[variant] != &b) {
      glUniform1f(lit.diffuse, b.diffuse);
      glUniform3fv(lit.ambient, 1, glm::value_ptr(b.ambient));
      glUniform3fv(lit.emissive, 1, glm::value_ptr(b.emissive));
      glUniform3fv(lit.specular, 1, glm::value_ptr(b.specular));
      glUniform1f(lit.power, b.power);
      glUniform1f(lit.useTexture, b.texture != 0 ? 1.0f : 0.0f);
      loadedMaterial_[variant] = &b;
    }
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(b.indexOffset));
  }
}

void Render3D::DrawLit(const Model& m, const ModelDraw& draw) {
  // The frame's clear and the 2D drawing recorded before the model come before it.
  frame_.DrawHeldPicture();
  const ScenePlacement& placement = draw.placement;
  const glm::mat4& world = draw.world;
  const BlendState& blend = draw.blend;
  // Only the front sides are drawn, so that a see-through model blends each pixel once. A
  // face's front is counter-clockwise on screen in this left-handed view; a mirroring scale
  // turns that round.
  const PassTarget& target = frame_.target();
  SetPassState(Pass::kLit, target);
  glBindVertexArray(m.vao);
  const glm::vec3& scale = placement.scale;
  const bool mirrored = ((scale.x < 0.0f) != (scale.y < 0.0f)) != (scale.z < 0.0f);
  glFrontFace(mirrored ? GL_CW : GL_CCW);

  const BlendShading shading = ApplyBlend(blend);
  // Alpha 1 over the picture gives the source colour itself: blending would only make software
  // GL read every sample back for nothing. Additive blending still adds.
  const float alpha = shading.alphaScale * placement.opacity;
  if (blend.mode != 2 && alpha >= 1.0f && m.opaque) glDisable(GL_BLEND);

  // Normals take the inverse transpose: the rotation with the scale divided out.
  const glm::mat3 rotation = glm::mat3(world);
  glm::mat3 normalMatrix;
  for (int i = 0; i < 3; ++i) {
    const float s = scale[i];
    normalMatrix[i] = (s != 0.0f) ? rotation[i] / (s * s) : glm::vec3(0.0f);
  }
  const PlacedModel placed{world, normalMatrix, alpha, shading.invert};

  const ShadowMap* map = UsedShadowMap();
  glActiveTexture(GL_TEXTURE0 + kShadowTextureUnit);
  glBindTexture(GL_TEXTURE_2D, map != nullptr ? map->texture : noShadowTexture_);
  glActiveTexture(GL_TEXTURE0 + kMaterialTextureUnit);
  UseSceneBlock();

  const int variant = Variant(m);
  if ((variant & 2) == 0) {
    DrawBatches(m, placed, variant);
    return;
  }
  // With a shadow map: the lookup only where the casters' shadow can fall; elsewhere it would
  // find every texel clear, and the program without it gives the same pixels for less work.
  const int viewport[4] = {0, 0, target.width, target.height};
  const PixelRect whole{viewport[0], viewport[1], viewport[0] + viewport[2],
                        viewport[1] + viewport[3]};
  const float margin = kShadowReachTexels / static_cast<float>(std::min(map->width, map->height));
  const PixelRect reach = ShadowReach(map->passCast, margin, map->passMatrix, world, m.boxMin,
                                      m.boxMax, look_->viewProjection, viewport);
  // Around the reach only the model's own pixels need a draw: a ball wholly in the reach is one
  // draw, not five (software GL sets up a draw's triangles again for every draw).
  const PixelRect shown = OnScreen(world, m.boxMin, m.boxMax, look_->viewProjection, viewport);
  const int unshadowed = variant & ~2;
  if (Intersection(reach, shown).empty()) {
    DrawBatches(m, placed, unshadowed);
  } else if (Holds(reach, shown)) {
    DrawBatches(m, placed, variant);
  } else {
    const PixelRect around[4] = {{whole.x0, whole.y0, whole.x1, reach.y0},
                                 {whole.x0, reach.y1, whole.x1, whole.y1},
                                 {whole.x0, reach.y0, reach.x0, reach.y1},
                                 {reach.x1, reach.y0, whole.x1, reach.y1}};
    glEnable(GL_SCISSOR_TEST);
    DrawBatches(m, placed, variant, reach);
    for (const PixelRect& rect : around) {
      DrawBatches(m, placed, unshadowed, Intersection(rect, shown));
    }
    glDisable(GL_SCISSOR_TEST);
  }
}

void Render3D::DrawBatches(const Model& m, const PlacedModel& placed, int variant,
                           const PixelRect& rect) {
  if (rect.empty()) return;
  glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
  DrawBatches(m, placed, variant);
}
