// render3d.cpp -- the 3D scene: its shaders and default camera, models, lights, shadow maps and
// the shadow pass. The lit and depth draws are in render3d_draw.cpp.
#include "platform/render/render3d.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/readers/load_report.h"
#include "platform/readers/mqo_reader.h"
#include "platform/render/frame_state.h"
#include "platform/render/gl_checks.h"
#include "platform/render/pass_state.h"

Render3D::Render3D(FrameState& frame) : frame_(frame) {
  for (int v = 0; v < kVariantsBuiltFirst; v += 2) {  // untextured
    lit_[v] = MakeLightingProgram(v / 4, (v & 2) != 0, false);
  }
  depth_ = MakeDepthProgram();

  // A 1 x 1 map at the far depth: everything compared against it is lit.
  glActiveTexture(GL_TEXTURE0);
  glGenTextures(1, &noShadowTexture_);
  glBindTexture(GL_TEXTURE_2D, noShadowTexture_);
  const float far = 1.0f;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &far);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  CheckGLError("Render3D start");
  frame_.Attach3D(this);
}

Render3D::~Render3D() {
  // Recorded draws name the models and maps that go now.
  if (frame_.Holds3D()) frame_.PrepareToDraw();
  frame_.Attach3D(nullptr);
  for (auto& m : models_) DeleteModel(*m);
  for (ShadowMap& map : shadowMaps_) DestroyShadowMapTarget(map);
  glDeleteTextures(1, &noShadowTexture_);
  if (sceneBuffer_ != 0) glDeleteBuffers(1, &sceneBuffer_);
  for (const LightingProgram& p : lit_) {
    if (p.program != 0) glDeleteProgram(p.program);
  }
  if (depth_.program != 0) glDeleteProgram(depth_.program);
}

bool Render3D::ok() const {
  for (int v = 0; v < kVariantsBuiltFirst; v += 2) {
    if (lit_[v].program == 0) return false;
  }
  return depth_.program != 0;
}

void Render3D::BuildTexturedVariants() {
  for (int v = 1; v < kVariantsBuiltFirst; v += 2) {
    if (lit_[v].program == 0) lit_[v] = MakeLightingProgram(v / 4, (v & 2) != 0, true);
  }
}

Render3D::Model* Render3D::FindModel(int model) {
  if (model < 0 || static_cast<size_t>(model) >= models_.size()) return nullptr;
  return models_[model].get();
}

ShadowMap* Render3D::FindShadowMap(int shadowMap) {
  if (shadowMap < 0 || static_cast<size_t>(shadowMap) >= shadowMaps_.size()) return nullptr;
  return &shadowMaps_[shadowMap];
}

const ShadowMap* Render3D::UsedShadowMap() const {
  const int used = look_->usedShadowMap;
  if (used < 0 || static_cast<size_t>(used) >= shadowMaps_.size()) return nullptr;
  return shadowMaps_[used].rendered ? &shadowMaps_[used] : nullptr;
}

// ---- Models and camera ----

int Render3D::LoadModel(const std::string& file, PictureBudget* budget) {
  MqoModel data;
  if (file.empty() || !ReadMqoFile(file, data)) return -1;
  if (data.truncated) {
    ReportPartLoad(file, "the model breaks off; what comes before that is shown");
  } else if (data.countsDiffer) {
    ReportPartLoad(file, "the model holds other numbers of vertices, faces or materials than it "
                         "says (damaged?); what it holds is shown");
  }
  models_.push_back(BuildModel(data, file, budget));
  if (models_.back()->textured) BuildTexturedVariants();
  return static_cast<int>(models_.size() - 1);
}

void Render3D::Draw(const ModelDraw& draw, const SceneLook& look) {
  const Model* m = FindModel(draw.model);
  if (m == nullptr || m->batches.empty()) return;
  look_ = &look;
  const bool casting = activeShadowMap_ >= 0;
  // Of the hundred balls along the course only a few are near the camera or the car: the rest
  // would cost vertex work and clipping for nothing.
  if (OutsideView(*m, draw.world, draw.placement.scale,
                  casting ? passViewProjection_ : look.viewProjection)) {
    return;
  }
  if (casting) {
    AddCaster(passCast_, MapMatrix(passViewProjection_), draw.world, m->boxMin, m->boxMax);
    DrawCaster(*m, draw.world);
  } else {
    DrawLit(*m, draw);
  }
}

// ---- Shadow maps ----

int Render3D::CreateShadowMap(int width, int height) {
  if (shadowMaps_.size() >= 16) return -1;
  ShadowMap map;
  if (!CreateShadowMapTarget(width, height, map)) return -1;
  shadowMaps_.push_back(map);
  return static_cast<int>(shadowMaps_.size() - 1);
}

void Render3D::BeginShadowPass(int shadowMap, const SceneShadowArea& area) {
  ShadowMap* map = FindShadowMap(shadowMap);
  if (map == nullptr || activeShadowMap_ >= 0) return;
  // The map must not be read by a draw while it is being drawn into.
  glActiveTexture(GL_TEXTURE0 + kShadowTextureUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);

  SetPassState(Pass::kCaster, PassTarget{map->framebuffer, map->width, map->height});
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);

  float depthRange = 1.0f;
  passViewProjection_ = ShadowViewProjection(area.direction, area.boxMin, area.boxMax,
                                             std::min(map->width, map->height), &depthRange);
  map->passDepthRange = depthRange;
  glUseProgram(depth_.program);
  glUniformMatrix4fv(depth_.viewProjection, 1, GL_FALSE, glm::value_ptr(passViewProjection_));
  glUniform3fv(depth_.boxMin, 1, glm::value_ptr(area.boxMin));
  glUniform3fv(depth_.boxMax, 1, glm::value_ptr(area.boxMax));
  passCast_ = CastArea{};
  activeShadowMap_ = shadowMap;
}

void Render3D::EndShadowPass() {
  ShadowMap* map = FindShadowMap(activeShadowMap_);
  if (map == nullptr) return;
  // What comes next (lit models, 2D, the frame's clear) binds the picture again itself.
  map->passMatrix = MapMatrix(passViewProjection_);
  map->passCast = passCast_;
  map->rendered = true;
  activeShadowMap_ = -1;
  CheckGLError("EndShadowPass");
}
