// render3d.cpp -- the 3D scene: its shaders and default camera, models, lights, shadow maps and
// the shadow pass. The lit and depth draws are in render3d_draw.cpp.
#include "platform/render/render3d.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/readers/load_report.h"
#include "platform/readers/mqo_reader.h"
#include "platform/render/gl_checks.h"
#include "platform/render/pass_state.h"

namespace {

constexpr double kFovY = 1.0471975803375244;  // 60 degrees

glm::vec3 ToGlm(Vec3 v) { return glm::vec3(v.x, v.y, v.z); }
glm::vec3 ToGlm(ColorF c) { return glm::vec3(c.r, c.g, c.b); }

// A unit vector, or `fallback` for a zero or broken one.
glm::vec3 Direction(Vec3 v, glm::vec3 fallback) {
  const glm::vec3 d = ToGlm(v);
  const float length = glm::length(d);
  if (!(length > 1e-12f) || !std::isfinite(length)) return fallback;
  return d / length;
}

float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

Render3D::Render3D(FrameState& frame, int width, int height)
    : frame_(frame), width_(width), height_(height) {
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

  const double t = std::trunc(height / 2) / std::tan(kFovY / 2.0);
  projection_ = glm::perspectiveLH_NO(static_cast<float>(kFovY),
                                      static_cast<float>(width) / static_cast<float>(height),
                                      static_cast<float>(0.1 * t), static_cast<float>(t + 20000.0));
  SetCamera(MakeVec3(width / 2.0f, height / 2.0f, static_cast<float>(-t)),
            MakeVec3(width / 2.0f, height / 2.0f, 0.0f));
  sun_.direction = glm::normalize(glm::vec3(1.0f, -1.0f, 1.0f));
  CheckGLError("Render3D start");
}

Render3D::~Render3D() {
  for (auto& m : models_) DeleteModel(*m);
  for (ShadowMap& map : shadowMaps_) DestroyShadowMapTarget(map);
  glDeleteTextures(1, &noShadowTexture_);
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

Render3D::SpotLight* Render3D::FindLight(int light) {
  if (light < 0 || static_cast<size_t>(light) >= spots_.size()) return nullptr;
  return &spots_[light];
}

ShadowMap* Render3D::FindShadowMap(int shadowMap) {
  if (shadowMap < 0 || static_cast<size_t>(shadowMap) >= shadowMaps_.size()) return nullptr;
  return &shadowMaps_[shadowMap];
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

void Render3D::SetModelPosition(int model, Vec3 position) {
  if (Model* m = FindModel(model)) m->position = ToGlm(position);
}

void Render3D::SetModelScale(int model, Vec3 scale) {
  if (Model* m = FindModel(model)) m->scale = ToGlm(scale);
}

void Render3D::SetModelRotation(int model, Vec3 radians) {
  if (Model* m = FindModel(model)) m->rotation = ToGlm(radians);
}

void Render3D::SetModelOpacity(int model, float opacity) {
  if (Model* m = FindModel(model)) m->opacity = Clamp01(opacity);
}

void Render3D::DrawModel(int model, const BlendState& blend) {
  const Model* m = FindModel(model);
  if (m == nullptr || m->batches.empty()) return;
  const glm::mat4 world = ModelMatrix(*m);
  const bool casting = activeShadowMap_ >= 0;
  // Of the hundred balls along the course only a few are near the camera or the car: the rest
  // would cost vertex work and clipping for nothing.
  if (OutsideView(*m, world, casting ? passViewProjection_ : viewProjection_)) return;
  if (casting) {
    AddCaster(passCast_, MapMatrix(passViewProjection_), world, m->boxMin, m->boxMax);
    DrawCaster(*m, world);
  } else {
    DrawLit(*m, world, blend);
  }
}

void Render3D::SetCamera(Vec3 eyeAt, Vec3 targetAt) {
  const glm::vec3 eye = ToGlm(eyeAt);
  glm::vec3 forward = ToGlm(targetAt) - eye;
  if (!(glm::length(forward) > 1e-12f)) forward = glm::vec3(0.0f, 0.0f, 1.0f);
  forward = glm::normalize(forward);
  glm::vec3 up(0.0f, 1.0f, 0.0f);
  if (std::fabs(forward.y) > 0.9999f) up = glm::vec3(0.0f, 0.0f, 1.0f);
  viewProjection_ = projection_ * glm::lookAtLH(eye, eye + forward, up);
  eye_ = eye;
  SceneChanged();
}

// ---- Lights ----

void Render3D::SetSunEnabled(bool on) {
  sun_.on = on;
  SceneChanged();
}

void Render3D::SetSunDirection(Vec3 direction) {
  sun_.direction = Direction(direction, sun_.direction);
  SceneChanged();
}

void Render3D::SetSunDiffuse(ColorF color) {
  sun_.diffuse = ToGlm(color);
  SceneChanged();
}

void Render3D::SetSunSpecular(ColorF color) {
  sun_.specular = ToGlm(color);
  SceneChanged();
}

void Render3D::SetSunAmbient(ColorF color) {
  sun_.ambient = ToGlm(color);
  SceneChanged();
}

int Render3D::CreateSpotLight(Vec3 position, Vec3 direction, float outerAngle, float innerAngle,
                              float range, float atten0, float atten1, float atten2) {
  if (spots_.size() >= 256) return -1;
  SpotLight s;
  s.position = ToGlm(position);
  s.direction = Direction(direction, glm::vec3(0.0f, -1.0f, 0.0f));
  // The angles are whole cone angles; the shader tests half of each.
  const float pi = 3.14159265f;
  const float outer = std::isfinite(outerAngle) ? std::clamp(outerAngle, 0.0f, pi) : 0.0f;
  const float inner = std::isfinite(innerAngle) ? std::clamp(innerAngle, 0.0f, outer) : 0.0f;
  s.cosOuter = std::cos(outer / 2.0f);
  s.cosInner = std::cos(inner / 2.0f);
  s.range = std::isfinite(range) ? std::max(range, 0.0f) : 0.0f;
  s.attenuation = glm::vec3(atten0, atten1, atten2);
  spots_.push_back(s);
  SceneChanged();
  return static_cast<int>(spots_.size() - 1);
}

void Render3D::SetSpotEnabled(int light, bool on) {
  if (SpotLight* s = FindLight(light)) {
    s->on = on;
    SceneChanged();
  }
}

void Render3D::SetSpotPosition(int light, Vec3 position) {
  if (SpotLight* s = FindLight(light)) {
    s->position = ToGlm(position);
    SceneChanged();
  }
}

void Render3D::SetSpotDirection(int light, Vec3 direction) {
  if (SpotLight* s = FindLight(light)) {
    s->direction = Direction(direction, s->direction);
    SceneChanged();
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

void Render3D::SetShadowDirection(int shadowMap, Vec3 direction) {
  if (ShadowMap* map = FindShadowMap(shadowMap)) {
    map->direction = Direction(direction, map->direction);
  }
}

void Render3D::SetShadowArea(int shadowMap, Vec3 corner1, Vec3 corner2) {
  ShadowMap* map = FindShadowMap(shadowMap);
  if (map == nullptr) return;
  const glm::vec3 a = ToGlm(corner1), b = ToGlm(corner2);
  if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) return;
  map->boxMin = glm::min(a, b);
  map->boxMax = glm::max(a, b);
}

void Render3D::BeginShadowPass(int shadowMap) {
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
  passViewProjection_ = ShadowViewProjection(map->direction, map->boxMin, map->boxMax,
                                             std::min(map->width, map->height), &depthRange);
  map->passDepthRange = depthRange;
  glUseProgram(depth_.program);
  glUniformMatrix4fv(depth_.viewProjection, 1, GL_FALSE, glm::value_ptr(passViewProjection_));
  glUniform3fv(depth_.boxMin, 1, glm::value_ptr(map->boxMin));
  glUniform3fv(depth_.boxMax, 1, glm::value_ptr(map->boxMax));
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
  SceneChanged();
  CheckGLError("EndShadowPass");
}

void Render3D::UseShadowMap(int slot, int shadowMap) {
  if (slot != 0) return;
  if (shadowMap != -1 && FindShadowMap(shadowMap) == nullptr) return;
  usedShadowMap_ = shadowMap;
  SceneChanged();
}
