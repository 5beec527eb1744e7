// real_kit_3d.cpp -- the kit's 3D, light and shadow operations on the scene record of
// render/render3d.h. Without a GL context there is no scene: loads give -1 and the rest does
// nothing.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/files/game_folder.h"
#include "platform/readers/load_report.h"
#include "platform/readers/mqo_reader.h"
#include "platform/real_kit.h"
#include "platform/render/gl_checks.h"
#include "platform/render/render3d.h"
#include "platform/window/window.h"

namespace {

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

void RealKit::Start3DPart() {
  render3d_ = std::make_unique<Render3D>(window_->width(), window_->height());
  // Without its shaders the 3D part stays off and every 3D call does nothing.
  if (!render3d_->ok()) render3d_.reset();
}

void RealKit::Stop3DPart() { render3d_.reset(); }

// ---- Models ----

int RealKit::LoadModel(const char* path) {
  if (!render3d_ || path == nullptr) return -1;
  const std::string file = ResolveDataPath(path);
  MqoModel data;
  int model = -1;
  if (!file.empty() && ReadMqoFile(file, data)) {
    if (data.truncated) {
      ReportPartLoad(file, "the model breaks off; what comes before that is shown");
    } else if (data.countsDiffer) {
      ReportPartLoad(file, "the model holds other numbers of vertices, faces or materials than it "
                           "says (damaged?); what it holds is shown");
    }
    render3d_->models.push_back(BuildModel(data, file));
    model = static_cast<int>(render3d_->models.size() - 1);
    if (render3d_->models.back()->textured) render3d_->BuildTexturedVariants();
  }
  return ReportFailedLoad(model, file.empty() ? path : file, "MQO model");
}

void RealKit::SetModelPosition(int model, Vec3 position) {
  if (Render3D::Model* m = render3d_ ? render3d_->FindModel(model) : nullptr) {
    m->position = ToGlm(position);
  }
}

void RealKit::SetModelScale(int model, Vec3 scale) {
  if (Render3D::Model* m = render3d_ ? render3d_->FindModel(model) : nullptr) {
    m->scale = ToGlm(scale);
  }
}

void RealKit::SetModelRotation(int model, Vec3 radians) {
  if (Render3D::Model* m = render3d_ ? render3d_->FindModel(model) : nullptr) {
    m->rotation = ToGlm(radians);
  }
}

void RealKit::SetModelOpacity(int model, float opacity) {
  if (Render3D::Model* m = render3d_ ? render3d_->FindModel(model) : nullptr) {
    m->opacity = Clamp01(opacity);
  }
}

void RealKit::DrawModel(int model) {
  const Render3D::Model* m = render3d_ ? render3d_->FindModel(model) : nullptr;
  if (m == nullptr || m->batches.empty()) return;
  Render3D& r = *render3d_;
  const glm::mat4 world = ModelMatrix(*m);
  const bool casting = r.activeShadowMap >= 0;
  // Of the hundred balls along the course only a few are near the camera or the car: the rest
  // would cost vertex work and clipping for nothing.
  if (OutsideView(*m, world, casting ? r.passViewProjection : r.viewProjection)) return;
  if (casting) {
    AddCaster(r.passCast, MapMatrix(r.passViewProjection), world, m->boxMin, m->boxMax);
    DrawCaster(r, *m, world);
  } else {
    DrawLitModel(r, *m, world, blend_);
  }
}

void RealKit::SetCameraLookAt(Vec3 position, Vec3 target) {
  if (render3d_) PointCamera(*render3d_, ToGlm(position), ToGlm(target));
}

// ---- Lights ----

void RealKit::SetDefaultLightEnabled(int enabled) {
  if (!render3d_) return;
  render3d_->sun.on = enabled != 0;
  render3d_->SceneChanged();
}

void RealKit::SetDefaultLightDirection(Vec3 direction) {
  if (!render3d_) return;
  render3d_->sun.direction = Direction(direction, render3d_->sun.direction);
  render3d_->SceneChanged();
}

void RealKit::SetDefaultLightDiffuse(ColorF color) {
  if (!render3d_) return;
  render3d_->sun.diffuse = ToGlm(color);
  render3d_->SceneChanged();
}

void RealKit::SetDefaultLightSpecular(ColorF color) {
  if (!render3d_) return;
  render3d_->sun.specular = ToGlm(color);
  render3d_->SceneChanged();
}

void RealKit::SetDefaultLightAmbient(ColorF color) {
  if (!render3d_) return;
  render3d_->sun.ambient = ToGlm(color);
  render3d_->SceneChanged();
}

int RealKit::CreateSpotLight(Vec3 position, Vec3 direction, float outerAngle, float innerAngle,
                             float range, float atten0, float atten1, float atten2) {
  if (!render3d_ || render3d_->spots.size() >= 256) return -1;
  Render3D::SpotLight s;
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
  render3d_->spots.push_back(s);
  render3d_->SceneChanged();
  return static_cast<int>(render3d_->spots.size() - 1);
}

void RealKit::SetLightEnabled(int light, int enabled) {
  if (Render3D::SpotLight* s = render3d_ ? render3d_->FindLight(light) : nullptr) {
    s->on = enabled != 0;
    render3d_->SceneChanged();
  }
}

void RealKit::SetLightPosition(int light, Vec3 position) {
  if (Render3D::SpotLight* s = render3d_ ? render3d_->FindLight(light) : nullptr) {
    s->position = ToGlm(position);
    render3d_->SceneChanged();
  }
}

void RealKit::SetLightDirection(int light, Vec3 direction) {
  if (Render3D::SpotLight* s = render3d_ ? render3d_->FindLight(light) : nullptr) {
    s->direction = Direction(direction, s->direction);
    render3d_->SceneChanged();
  }
}

// ---- Shadow maps ----

int RealKit::CreateShadowMap(int width, int height) {
  if (!render3d_ || render3d_->shadowMaps.size() >= 16) return -1;
  ShadowMap map;
  if (!CreateShadowMapTarget(width, height, map)) return -1;
  render3d_->shadowMaps.push_back(map);
  return static_cast<int>(render3d_->shadowMaps.size() - 1);
}

void RealKit::SetShadowLightDirection(int shadowMap, Vec3 direction) {
  if (ShadowMap* map = render3d_ ? render3d_->FindShadowMap(shadowMap) : nullptr) {
    map->direction = Direction(direction, map->direction);
  }
}

void RealKit::SetShadowArea(int shadowMap, Vec3 corner1, Vec3 corner2) {
  ShadowMap* map = render3d_ ? render3d_->FindShadowMap(shadowMap) : nullptr;
  if (map == nullptr) return;
  const glm::vec3 a = ToGlm(corner1), b = ToGlm(corner2);
  if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) return;
  map->boxMin = glm::min(a, b);
  map->boxMax = glm::max(a, b);
}

void RealKit::BeginShadowMapPass(int shadowMap) {
  ShadowMap* map = render3d_ ? render3d_->FindShadowMap(shadowMap) : nullptr;
  if (map == nullptr || render3d_->activeShadowMap >= 0) return;
  Render3D& r = *render3d_;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &r.savedFramebuffer);
  glGetIntegerv(GL_VIEWPORT, r.savedViewport);
  // The map must not be read by a draw while it is being drawn into.
  glActiveTexture(GL_TEXTURE0 + kShadowTextureUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);

  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, map->framebuffer);
  glViewport(0, 0, map->width, map->height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);

  float depthRange = 1.0f;
  r.passViewProjection = ShadowViewProjection(map->direction, map->boxMin, map->boxMax,
                                              std::min(map->width, map->height), &depthRange);
  map->passDepthRange = depthRange;
  glUseProgram(r.depth.program);
  glUniformMatrix4fv(r.depth.viewProjection, 1, GL_FALSE, glm::value_ptr(r.passViewProjection));
  glUniform3fv(r.depth.boxMin, 1, glm::value_ptr(map->boxMin));
  glUniform3fv(r.depth.boxMax, 1, glm::value_ptr(map->boxMax));
  for (int plane = 0; plane < 6; ++plane) glEnable(GL_CLIP_DISTANCE0 + plane);
  r.passCast = CastArea{};
  r.activeShadowMap = shadowMap;
}

void RealKit::EndShadowMapPass() {
  ShadowMap* map = render3d_ ? render3d_->FindShadowMap(render3d_->activeShadowMap) : nullptr;
  if (map == nullptr) return;
  Render3D& r = *render3d_;
  glDisable(GL_POLYGON_OFFSET_FILL);
  for (int plane = 0; plane < 6; ++plane) glDisable(GL_CLIP_DISTANCE0 + plane);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(r.savedFramebuffer));
  glViewport(r.savedViewport[0], r.savedViewport[1], r.savedViewport[2], r.savedViewport[3]);
  map->passMatrix = MapMatrix(r.passViewProjection);
  map->passCast = r.passCast;
  map->rendered = true;
  r.activeShadowMap = -1;
  r.SceneChanged();
  CheckGLError("EndShadowMapPass");
}

void RealKit::UseShadowMap(int slot, int shadowMap) {
  if (!render3d_ || slot != 0) return;
  if (shadowMap != -1 && render3d_->FindShadowMap(shadowMap) == nullptr) return;
  render3d_->usedShadowMap = shadowMap;
  render3d_->SceneChanged();
}
