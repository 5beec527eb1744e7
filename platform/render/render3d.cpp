// render3d.cpp -- model buffers, camera, lights and shadow passes on OpenGL 3.3.
#include "platform/render/render3d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>

#include "platform/render/frame_clear.h"
#include "platform/render/gl_checks.h"
#include "platform/render/gl_util.h"
#include "platform/readers/image_file.h"
#include "platform/readers/mqo_reader.h"
#include "platform/text/sjis.h"
#include "platform/render/sphere_cull.h"

namespace {

constexpr double kFovY = 1.0471975803375244;  // 60 degrees
constexpr float kShadowBiasWorld = 0.5f;      // world units along the light, against acne

glm::vec3 ToGlm(Vec3 v) { return glm::vec3(v.x, v.y, v.z); }

// A unit vector, or `fallback` for a zero or broken one.
glm::vec3 Direction(Vec3 v, glm::vec3 fallback) {
  const glm::vec3 d = ToGlm(v);
  const float length = glm::length(d);
  if (!(length > 1e-12f) || !std::isfinite(length)) return fallback;
  return d / length;
}

float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// opaque tells whether every texel has full alpha.
GLuint UploadTexture(const std::string& path, bool* opaque) {
  RgbaImage image;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (path.empty() || !LoadRgbaImage(path, image, largest)) return 0;
  *opaque = true;
  for (size_t i = 3; i < image.pixels.size(); i += 4) *opaque = *opaque && image.pixels[i] == 255;
  return UploadRgbaTexture(image.width, image.height, image.pixels.data(), GL_REPEAT);
}

}  // namespace

Render3D::Render3D(int width, int height) : width_(width), height_(height) {
  for (int v = 0; v < kVariants; ++v) {
    lit_[v] = MakeLightingProgram((v & 1) != 0, (v & 2) != 0, (v & 4) != 0);
  }
  depth_ = MakeDepthProgram();

  // A 1 x 1 map at the far depth: everything compared against it is lit.
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGenTextures(1, &noShadowTexture_);
  glBindTexture(GL_TEXTURE_2D, noShadowTexture_);
  const float far = 1.0f;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &far);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));

  const double t = std::trunc(height_ / 2) / std::tan(kFovY / 2.0);
  projection_ = glm::perspectiveLH_NO(static_cast<float>(kFovY),
                                      static_cast<float>(width_) / static_cast<float>(height_),
                                      static_cast<float>(0.1 * t), static_cast<float>(t + 20000.0));
  SetCameraLookAt(MakeVec3(width_ / 2.0f, height_ / 2.0f, static_cast<float>(-t)),
                  MakeVec3(width_ / 2.0f, height_ / 2.0f, 0.0f));
  dirDirection_ = glm::normalize(glm::vec3(1.0f, -1.0f, 1.0f));
  CheckGLError("Render3D start");
}

Render3D::~Render3D() {
  for (auto& m : models_) {
    glDeleteVertexArrays(1, &m->vao);
    glDeleteBuffers(1, &m->vertexBuffer);
    glDeleteBuffers(1, &m->indexBuffer);
    if (!m->textures.empty()) glDeleteTextures(static_cast<GLsizei>(m->textures.size()), m->textures.data());
  }
  for (ShadowMap& map : shadowMaps_) DestroyShadowMapTarget(map);
  glDeleteTextures(1, &noShadowTexture_);
  for (const LightingProgram& p : lit_) {
    if (p.program != 0) glDeleteProgram(p.program);
  }
  if (depth_.program != 0) glDeleteProgram(depth_.program);
}

bool Render3D::ok() const {
  for (const LightingProgram& p : lit_) {
    if (p.program == 0) return false;
  }
  return depth_.program != 0;
}

int Render3D::Variant(const Model& m) const {
  bool spots = false;
  for (const SpotLight& s : spots_) spots |= s.on;
  const ShadowMap* map = usedShadowMap_ >= 0 ? &shadowMaps_[usedShadowMap_] : nullptr;
  return (spots ? 1 : 0) | (map != nullptr && map->rendered ? 2 : 0) | (m.textured ? 4 : 0);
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

// ---- Models ----

int Render3D::LoadModel(const std::string& path) {
  if (!ok()) return -1;
  MqoModel data;
  if (!ReadMqoFile(path, data)) return -1;

  auto model = std::make_unique<Model>();
  if (!data.vertices.empty()) {
    BoundingSphere(data.vertices[0].position, data.vertices.size(),
                   sizeof(MqoVertex) / sizeof(float), &model->boundsCentre, &model->boundsRadius);
  }
  for (const MqoVertex& v : data.vertices) model->opaque = model->opaque && v.color[3] >= 1.0f;
  GLint previousVao = 0, previousTexture = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glActiveTexture(GL_TEXTURE0);

  glGenVertexArrays(1, &model->vao);
  glBindVertexArray(model->vao);
  glGenBuffers(1, &model->vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, model->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MqoVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &model->indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, model->indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MqoVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MqoVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MqoVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MqoVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MqoVertex, color)));
  glBindVertexArray(static_cast<GLuint>(previousVao));

  std::map<std::string, GLuint> texturesByName;
  for (const MqoBatch& b : data.batches) {
    const MqoMaterial& m = data.materials[b.material];
    Batch batch;
    batch.indexCount = static_cast<GLsizei>(b.indexCount);
    batch.indexOffset = static_cast<size_t>(b.firstIndex) * sizeof(uint32_t);
    batch.diffuse = m.diffuse;
    batch.ambient = glm::vec3(m.ambient[0], m.ambient[1], m.ambient[2]);
    batch.emissive = glm::vec3(m.emissive[0], m.emissive[1], m.emissive[2]);
    batch.specular = glm::vec3(m.specular[0], m.specular[1], m.specular[2]);
    batch.power = m.power;
    if (!m.texture.empty()) {
      auto found = texturesByName.find(m.texture);
      if (found == texturesByName.end()) {
        // A texture that is missing leaves the material untextured.
        bool opaqueTexture = true;
        const std::string file = FindModelTexture(path, Cp932ToUtf8(m.texture));
        GLuint texture = UploadTexture(file, &opaqueTexture);
        if (texture != 0) model->textures.push_back(texture);
        model->textured = model->textured || texture != 0;
        model->opaque = model->opaque && opaqueTexture;
        found = texturesByName.emplace(m.texture, texture).first;
      }
      batch.texture = found->second;
    }
    model->batches.push_back(batch);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  CheckGLError("LoadModel");
  models_.push_back(std::move(model));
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

glm::mat4 Render3D::ModelMatrix(const Model& m) const {
  glm::mat4 world = glm::translate(glm::mat4(1.0f), m.position);
  world = glm::rotate(world, m.rotation.z, glm::vec3(0.0f, 0.0f, 1.0f));
  world = glm::rotate(world, m.rotation.y, glm::vec3(0.0f, 1.0f, 0.0f));
  world = glm::rotate(world, m.rotation.x, glm::vec3(1.0f, 0.0f, 0.0f));
  return glm::scale(world, m.scale);
}

bool Render3D::OutsideView(const Model& m, const glm::mat4& world,
                           const glm::mat4& viewProjection) const {
  const glm::vec3 centre = glm::vec3(world * glm::vec4(m.boundsCentre, 1.0f));
  const glm::vec3 s = glm::abs(m.scale);
  return SphereOutsideView(viewProjection, centre, m.boundsRadius * std::max({s.x, s.y, s.z}));
}

void Render3D::DrawModel(int model, const BlendState& blend) {
  Model* m = FindModel(model);
  if (m == nullptr || m->batches.empty()) return;
  const glm::mat4 world = ModelMatrix(*m);
  // Of the hundred balls along the course only a few are near the camera or the car: the rest
  // would cost vertex work and clipping for nothing.
  if (OutsideView(*m, world, activeShadowMap_ >= 0 ? passViewProjection_ : viewProjection_)) {
    return;
  }

  glBindVertexArray(m->vao);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);

  if (activeShadowMap_ >= 0) {
    // Casters: depth only, both sides, pushed back by their slope so that lit surfaces do not
    // shadow themselves.
    glDisable(GL_CULL_FACE);
    glUseProgram(depth_.program);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glUniformMatrix4fv(depth_.model, 1, GL_FALSE, glm::value_ptr(world));
    for (const Batch& b : m->batches) {
      glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(b.indexOffset));
    }
    return;
  }

  FlushFrameClear();
  // Only the front sides are drawn, so that a see-through model blends each pixel once. A
  // face's front is counter-clockwise on screen in this left-handed view; a mirroring scale
  // turns that round.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  const bool mirrored = ((m->scale.x < 0.0f) != (m->scale.y < 0.0f)) != (m->scale.z < 0.0f);
  glFrontFace(mirrored ? GL_CW : GL_CCW);

  const int variant = Variant(*m);
  const LightingProgram& lit = lit_[variant];
  glUseProgram(lit.program);
  if (uploadedVersion_[variant] != sceneVersion_) {
    UploadScene(lit);
    uploadedVersion_[variant] = sceneVersion_;
  }
  const BlendShading shading = ApplyBlend(blend);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Alpha 1 over the picture gives the source colour itself: blending would only make software
  // GL read every sample back for nothing. Additive blending still adds.
  const float alpha = shading.alphaScale * m->opacity;
  if (blend.mode != 2 && alpha >= 1.0f && m->opaque) glDisable(GL_BLEND);

  // Normals take the inverse transpose: the rotation with the scale divided out.
  const glm::mat3 rotation = glm::mat3(world);
  glm::mat3 normalMatrix;
  for (int i = 0; i < 3; ++i) {
    const float s = m->scale[i];
    normalMatrix[i] = (s != 0.0f) ? rotation[i] / (s * s) : glm::vec3(0.0f);
  }
  glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(world));
  glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
  glUniform1f(lit.alphaScale, alpha);
  glUniform1f(lit.invert, shading.invert);

  const ShadowMap* map = FindShadowMap(usedShadowMap_);
  glActiveTexture(GL_TEXTURE0 + kShadowTextureUnit);
  glBindTexture(GL_TEXTURE_2D, map != nullptr && map->rendered ? map->texture : noShadowTexture_);
  glActiveTexture(GL_TEXTURE0 + kMaterialTextureUnit);
  for (const Batch& b : m->batches) {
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

// ---- Camera and lights ----

void Render3D::SetCameraLookAt(Vec3 position, Vec3 target) {
  const glm::vec3 eye = ToGlm(position);
  glm::vec3 forward = ToGlm(target) - eye;
  if (!(glm::length(forward) > 1e-12f)) forward = glm::vec3(0.0f, 0.0f, 1.0f);
  forward = glm::normalize(forward);
  // Looking straight up or down, +Z stands in for "up" on screen.
  glm::vec3 up(0.0f, 1.0f, 0.0f);
  if (std::fabs(forward.y) > 0.9999f) up = glm::vec3(0.0f, 0.0f, 1.0f);
  viewProjection_ = projection_ * glm::lookAtLH(eye, eye + forward, up);
  eye_ = eye;
  ++sceneVersion_;
}

void Render3D::SetDefaultLightEnabled(bool on) {
  dirOn_ = on;
  ++sceneVersion_;
}

void Render3D::SetDefaultLightDirection(Vec3 direction) {
  dirDirection_ = Direction(direction, dirDirection_);
  ++sceneVersion_;
}

void Render3D::SetDefaultLightDiffuse(ColorF c) {
  dirDiffuse_ = glm::vec3(c.r, c.g, c.b);
  ++sceneVersion_;
}

void Render3D::SetDefaultLightSpecular(ColorF c) {
  dirSpecular_ = glm::vec3(c.r, c.g, c.b);
  ++sceneVersion_;
}

void Render3D::SetDefaultLightAmbient(ColorF c) {
  dirAmbient_ = glm::vec3(c.r, c.g, c.b);
  ++sceneVersion_;
}

int Render3D::CreateSpotLight(Vec3 position, Vec3 direction, float outerAngle, float innerAngle,
                              float range, float atten0, float atten1, float atten2) {
  if (spots_.size() >= 256) return -1;
  SpotLight s;
  s.position = ToGlm(position);
  s.direction = Direction(direction, glm::vec3(0.0f, -1.0f, 0.0f));
  // The angles are whole cone angles; the test in the shader works on half of each.
  const float pi = 3.14159265f;
  const float outer = std::isfinite(outerAngle) ? std::clamp(outerAngle, 0.0f, pi) : 0.0f;
  const float inner = std::isfinite(innerAngle) ? std::clamp(innerAngle, 0.0f, outer) : 0.0f;
  s.cosOuter = std::cos(outer / 2.0f);
  s.cosInner = std::cos(inner / 2.0f);
  s.range = std::isfinite(range) ? std::max(range, 0.0f) : 0.0f;
  s.attenuation = glm::vec3(atten0, atten1, atten2);
  spots_.push_back(s);
  ++sceneVersion_;
  return static_cast<int>(spots_.size() - 1);
}

void Render3D::SetLightEnabled(int light, bool on) {
  if (SpotLight* s = FindLight(light)) s->on = on, ++sceneVersion_;
}

void Render3D::SetLightPosition(int light, Vec3 position) {
  if (SpotLight* s = FindLight(light)) s->position = ToGlm(position), ++sceneVersion_;
}

void Render3D::SetLightDirection(int light, Vec3 direction) {
  if (SpotLight* s = FindLight(light)) s->direction = Direction(direction, s->direction), ++sceneVersion_;
}

void Render3D::UploadScene(const LightingProgram& p) {
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection_));
  glUniform3fv(p.eye, 1, glm::value_ptr(eye_));
  glUniform1f(p.dirOn, dirOn_ ? 1.0f : 0.0f);
  glUniform3fv(p.dirDirection, 1, glm::value_ptr(dirDirection_));
  glUniform3fv(p.dirDiffuse, 1, glm::value_ptr(dirDiffuse_));
  glUniform3fv(p.dirSpecular, 1, glm::value_ptr(dirSpecular_));
  glUniform3fv(p.dirAmbient, 1, glm::value_ptr(dirAmbient_));

  glm::vec3 position[kMaxSpotLights], direction[kMaxSpotLights], attenuation[kMaxSpotLights];
  glm::vec3 diffuse[kMaxSpotLights], specular[kMaxSpotLights], ambient[kMaxSpotLights];
  glm::vec2 cone[kMaxSpotLights];
  float range[kMaxSpotLights];
  int count = 0;
  for (const SpotLight& s : spots_) {
    if (!s.on || count == kMaxSpotLights) continue;
    position[count] = s.position;
    direction[count] = s.direction;
    attenuation[count] = s.attenuation;
    diffuse[count] = s.diffuse;
    specular[count] = s.specular;
    ambient[count] = s.ambient;
    cone[count] = glm::vec2(s.cosOuter, s.cosInner);
    range[count] = s.range;
    ++count;
  }
  glUniform1i(p.spotCount, count);
  if (count > 0) {
    glUniform3fv(p.spotPosition, count, glm::value_ptr(position[0]));
    glUniform3fv(p.spotDirection, count, glm::value_ptr(direction[0]));
    glUniform3fv(p.spotAttenuation, count, glm::value_ptr(attenuation[0]));
    glUniform3fv(p.spotDiffuse, count, glm::value_ptr(diffuse[0]));
    glUniform3fv(p.spotSpecular, count, glm::value_ptr(specular[0]));
    glUniform3fv(p.spotAmbient, count, glm::value_ptr(ambient[0]));
    glUniform2fv(p.spotCone, count, glm::value_ptr(cone[0]));
    glUniform1fv(p.spotRange, count, range);
  }

  const ShadowMap* map = FindShadowMap(usedShadowMap_);
  if (map != nullptr && map->rendered) {
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(map->passMatrix));
    glUniform1f(p.shadowBias, kShadowBiasWorld / std::max(map->passDepthRange, 1.0f));
  }
}

// ---- Shadow maps ----

int Render3D::CreateShadowMap(int width, int height) {
  if (!ok() || shadowMaps_.size() >= 16) return -1;
  ShadowMap map;
  if (!CreateShadowMapTarget(width, height, map)) return -1;
  shadowMaps_.push_back(map);
  return static_cast<int>(shadowMaps_.size() - 1);
}

void Render3D::SetShadowLightDirection(int shadowMap, Vec3 direction) {
  if (ShadowMap* map = FindShadowMap(shadowMap)) map->direction = Direction(direction, map->direction);
}

void Render3D::SetShadowArea(int shadowMap, Vec3 corner1, Vec3 corner2) {
  ShadowMap* map = FindShadowMap(shadowMap);
  if (map == nullptr) return;
  const glm::vec3 a = ToGlm(corner1), b = ToGlm(corner2);
  if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) return;
  map->boxMin = glm::min(a, b);
  map->boxMax = glm::max(a, b);
}

void Render3D::BeginShadowMapPass(int shadowMap) {
  ShadowMap* map = FindShadowMap(shadowMap);
  if (map == nullptr || activeShadowMap_ >= 0) return;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer_);
  glGetIntegerv(GL_VIEWPORT, savedViewport_);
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
  passViewProjection_ = ShadowViewProjection(map->direction, map->boxMin, map->boxMax,
                                             std::min(map->width, map->height), &depthRange);
  map->passDepthRange = depthRange;
  glUseProgram(depth_.program);
  glUniformMatrix4fv(depth_.viewProjection, 1, GL_FALSE, glm::value_ptr(passViewProjection_));
  glUniform3fv(depth_.boxMin, 1, glm::value_ptr(map->boxMin));
  glUniform3fv(depth_.boxMax, 1, glm::value_ptr(map->boxMax));
  for (int plane = 0; plane < 6; ++plane) glEnable(GL_CLIP_DISTANCE0 + plane);
  activeShadowMap_ = shadowMap;
}

void Render3D::EndShadowMapPass() {
  ShadowMap* map = FindShadowMap(activeShadowMap_);
  if (map == nullptr) return;
  glDisable(GL_POLYGON_OFFSET_FILL);
  for (int plane = 0; plane < 6; ++plane) glDisable(GL_CLIP_DISTANCE0 + plane);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer_));
  glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
  // Clip space -1..1 to map coordinates and depth 0..1.
  const glm::mat4 toMap = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)),
                                     glm::vec3(0.5f));
  map->passMatrix = toMap * passViewProjection_;
  map->rendered = true;
  activeShadowMap_ = -1;
  ++sceneVersion_;
  CheckGLError("EndShadowMapPass");
}

void Render3D::UseShadowMap(int slot, int shadowMap) {
  if (slot != 0) return;
  if (shadowMap != -1 && FindShadowMap(shadowMap) == nullptr) return;
  usedShadowMap_ = shadowMap;
  ++sceneVersion_;
}
