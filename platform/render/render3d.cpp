// render3d.cpp -- the 3D scene's GL objects: shaders, model buffers, and the lit and depth draws.
#include "platform/render/render3d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>

#include "platform/readers/image_file.h"
#include "platform/readers/load_report.h"
#include "platform/readers/mqo_reader.h"
#include "platform/render/frame_clear.h"
#include "platform/render/gl_checks.h"
#include "platform/render/gl_util.h"
#include "platform/render/sphere_cull.h"
#include "platform/text/sjis.h"

namespace {

constexpr double kFovY = 1.0471975803375244;  // 60 degrees
constexpr float kShadowBiasWorld = 0.5f;      // world units along the light, against acne
// Texels round the casters' area that a lookup may still read: the four texels of its filter
// and one more for the edges of rasterised casters.
constexpr float kShadowReachTexels = 3.0f;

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

// Whether two materials give the lit program the same uniforms and texture.
bool LightAlike(const Render3D::Batch& a, const Render3D::Batch& b) {
  return a.diffuse == b.diffuse && a.ambient == b.ambient && a.emissive == b.emissive &&
         a.specular == b.specular && a.power == b.power && a.texture == b.texture;
}

// The lit program variant for the lights and shadow map in use and the model's textures.
int Variant(const Render3D& r, const Render3D::Model& m) {
  int spots = 0;
  for (const Render3D::SpotLight& s : r.spots) spots += s.on ? 1 : 0;
  const ShadowMap* map = r.usedShadowMap >= 0 ? &r.shadowMaps[r.usedShadowMap] : nullptr;
  // The shadow only takes away the directional light's diffuse and specular terms: with that
  // light off or black (the midnight race, lit by the headlight alone) the lookup could not
  // change a pixel.
  const bool sunlit = r.sun.on && (r.sun.diffuse != glm::vec3(0.0f) ||
                                   r.sun.specular != glm::vec3(0.0f));
  const bool shadowed = map != nullptr && map->rendered && sunlit;
  return std::min(spots, kMaxSpotLights) * 4 + (shadowed ? 2 : 0) + (m.textured ? 1 : 0);
}

LightingProgram MakeVariant(int variant) {
  return MakeLightingProgram(variant / 4, (variant & 2) != 0, (variant & 1) != 0);
}

void UploadScene(Render3D& r, const LightingProgram& p) {
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(r.viewProjection));
  glUniform3fv(p.eye, 1, glm::value_ptr(r.eye));
  glUniform1f(p.dirOn, r.sun.on ? 1.0f : 0.0f);
  glUniform3fv(p.dirDirection, 1, glm::value_ptr(r.sun.direction));
  glUniform3fv(p.dirDiffuse, 1, glm::value_ptr(r.sun.diffuse));
  glUniform3fv(p.dirSpecular, 1, glm::value_ptr(r.sun.specular));
  glUniform3fv(p.dirAmbient, 1, glm::value_ptr(r.sun.ambient));

  glm::vec3 position[kMaxSpotLights], direction[kMaxSpotLights], attenuation[kMaxSpotLights];
  glm::vec3 diffuse[kMaxSpotLights], specular[kMaxSpotLights], ambient[kMaxSpotLights];
  glm::vec2 cone[kMaxSpotLights];
  float range[kMaxSpotLights];
  int count = 0;
  for (const Render3D::SpotLight& s : r.spots) {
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

  const ShadowMap* map = r.FindShadowMap(r.usedShadowMap);
  if (map != nullptr && map->rendered) {
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(map->passMatrix));
    glUniform1f(p.shadowBias, kShadowBiasWorld / std::max(map->passDepthRange, 1.0f));
  }
}

}  // namespace

Render3D::Render3D(int width, int height) : width(width), height(height) {
  for (int v = 0; v < kVariantsBuiltFirst; v += 2) lit[v] = MakeVariant(v);  // untextured
  depth = MakeDepthProgram();

  // A 1 x 1 map at the far depth: everything compared against it is lit.
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGenTextures(1, &noShadowTexture);
  glBindTexture(GL_TEXTURE_2D, noShadowTexture);
  const float far = 1.0f;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &far);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));

  const double t = std::trunc(height / 2) / std::tan(kFovY / 2.0);
  projection = glm::perspectiveLH_NO(static_cast<float>(kFovY),
                                     static_cast<float>(width) / static_cast<float>(height),
                                     static_cast<float>(0.1 * t), static_cast<float>(t + 20000.0));
  PointCamera(*this, glm::vec3(width / 2.0f, height / 2.0f, static_cast<float>(-t)),
              glm::vec3(width / 2.0f, height / 2.0f, 0.0f));
  sun.direction = glm::normalize(glm::vec3(1.0f, -1.0f, 1.0f));
  CheckGLError("Render3D start");
}

Render3D::~Render3D() {
  for (auto& m : models) {
    glDeleteVertexArrays(1, &m->vao);
    glDeleteBuffers(1, &m->vertexBuffer);
    glDeleteBuffers(1, &m->indexBuffer);
    if (!m->textures.empty()) glDeleteTextures(static_cast<GLsizei>(m->textures.size()), m->textures.data());
  }
  for (ShadowMap& map : shadowMaps) DestroyShadowMapTarget(map);
  glDeleteTextures(1, &noShadowTexture);
  for (const LightingProgram& p : lit) {
    if (p.program != 0) glDeleteProgram(p.program);
  }
  if (depth.program != 0) glDeleteProgram(depth.program);
}

bool Render3D::ok() const {
  for (int v = 0; v < kVariantsBuiltFirst; v += 2) {
    if (lit[v].program == 0) return false;
  }
  return depth.program != 0;
}

void Render3D::BuildTexturedVariants() {
  for (int v = 1; v < kVariantsBuiltFirst; v += 2) {
    if (lit[v].program == 0) lit[v] = MakeVariant(v);
  }
}

Render3D::Model* Render3D::FindModel(int model) {
  if (model < 0 || static_cast<size_t>(model) >= models.size()) return nullptr;
  return models[model].get();
}

Render3D::SpotLight* Render3D::FindLight(int light) {
  if (light < 0 || static_cast<size_t>(light) >= spots.size()) return nullptr;
  return &spots[light];
}

ShadowMap* Render3D::FindShadowMap(int shadowMap) {
  if (shadowMap < 0 || static_cast<size_t>(shadowMap) >= shadowMaps.size()) return nullptr;
  return &shadowMaps[shadowMap];
}

void PointCamera(Render3D& r, glm::vec3 eye, glm::vec3 target) {
  glm::vec3 forward = target - eye;
  if (!(glm::length(forward) > 1e-12f)) forward = glm::vec3(0.0f, 0.0f, 1.0f);
  forward = glm::normalize(forward);
  glm::vec3 up(0.0f, 1.0f, 0.0f);
  if (std::fabs(forward.y) > 0.9999f) up = glm::vec3(0.0f, 0.0f, 1.0f);
  r.viewProjection = r.projection * glm::lookAtLH(eye, eye + forward, up);
  r.eye = eye;
  r.SceneChanged();
}

// ---- Models ----

std::unique_ptr<Render3D::Model> BuildModel(const MqoModel& data, const std::string& path) {
  auto model = std::make_unique<Render3D::Model>();
  if (!data.vertices.empty()) {
    BoundingSphere(data.vertices[0].position, data.vertices.size(),
                   sizeof(MqoVertex) / sizeof(float), &model->boundsCentre, &model->boundsRadius);
    model->boxMin = model->boxMax = glm::make_vec3(data.vertices[0].position);
    for (const MqoVertex& v : data.vertices) {
      model->boxMin = glm::min(model->boxMin, glm::make_vec3(v.position));
      model->boxMax = glm::max(model->boxMax, glm::make_vec3(v.position));
    }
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
    Render3D::Batch batch;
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
        const std::string name = Cp932ToUtf8(m.texture);
        const std::string file = FindModelTexture(path, name);
        GLuint texture = UploadTexture(file, &opaqueTexture);
        if (texture == 0) {
          const std::string tried = file.empty() ? ModelTexturePath(path, name) : file;
          ReportFailedTexture(path, tried.empty() ? name : tried);
        }
        if (texture != 0) model->textures.push_back(texture);
        model->textured = model->textured || texture != 0;
        model->opaque = model->opaque && opaqueTexture;
        found = texturesByName.emplace(m.texture, texture).first;
      }
      batch.texture = found->second;
    }
    model->indexCount += batch.indexCount;
    // Software GL pays for each draw: a ball's six colours are one draw, not six.
    if (!model->batches.empty() && LightAlike(model->batches.back(), batch)) {
      model->batches.back().indexCount += batch.indexCount;
    } else {
      model->batches.push_back(batch);
    }
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  CheckGLError("LoadModel");
  return model;
}

glm::mat4 ModelMatrix(const Render3D::Model& m) {
  glm::mat4 world = glm::translate(glm::mat4(1.0f), m.position);
  world = glm::rotate(world, m.rotation.z, glm::vec3(0.0f, 0.0f, 1.0f));
  world = glm::rotate(world, m.rotation.y, glm::vec3(0.0f, 1.0f, 0.0f));
  world = glm::rotate(world, m.rotation.x, glm::vec3(1.0f, 0.0f, 0.0f));
  return glm::scale(world, m.scale);
}

bool OutsideView(const Render3D::Model& m, const glm::mat4& world, const glm::mat4& viewProjection) {
  const glm::vec3 centre = glm::vec3(world * glm::vec4(m.boundsCentre, 1.0f));
  const glm::vec3 s = glm::abs(m.scale);
  return SphereOutsideView(viewProjection, centre, m.boundsRadius * std::max({s.x, s.y, s.z}));
}

// ---- Drawing ----

void DrawCaster(Render3D& r, const Render3D::Model& m, const glm::mat4& world) {
  // Casters: depth only, both sides, pushed back by their slope so that lit surfaces do not
  // shadow themselves.
  glBindVertexArray(m.vao);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glUseProgram(r.depth.program);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glUniformMatrix4fv(r.depth.model, 1, GL_FALSE, glm::value_ptr(world));
  // Depth alone does not care for materials: every triangle in one draw.
  glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
}

namespace {

// What a lit draw sends each program it uses.
struct PlacedModel {
  const glm::mat4& world;
  glm::mat3 normalMatrix;
  float alpha, invert;
};

// The model's batches in one program variant.
void DrawBatches(Render3D& r, const Render3D::Model& m, const PlacedModel& placed, int variant) {
  if (r.lit[variant].program == 0) r.lit[variant] = MakeVariant(variant);
  const LightingProgram& lit = r.lit[variant];
  if (lit.program == 0) return;  // refused by the driver (its log went to stderr): not drawn
  glUseProgram(lit.program);
  if (r.uploadedVersion[variant] != r.sceneVersion) {
    UploadScene(r, lit);
    r.uploadedVersion[variant] = r.sceneVersion;
  }
  glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(placed.world));
  glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(placed.normalMatrix));
  glUniform1f(lit.alphaScale, placed.alpha);
  glUniform1f(lit.invert, placed.invert);
  for (const Render3D::Batch& b : m.batches) {
    if (r.loadedMaterial[variant] != &b) {
      glUniform1f(lit.diffuse, b.diffuse);
      glUniform3fv(lit.ambient, 1, glm::value_ptr(b.ambient));
      glUniform3fv(lit.emissive, 1, glm::value_ptr(b.emissive));
      glUniform3fv(lit.specular, 1, glm::value_ptr(b.specular));
      glUniform1f(lit.power, b.power);
      glUniform1f(lit.useTexture, b.texture != 0 ? 1.0f : 0.0f);
      r.loadedMaterial[variant] = &b;
    }
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(b.indexOffset));
  }
}

void DrawBatchesIn(Render3D& r, const Render3D::Model& m, const PlacedModel& placed, int variant,
                   const PixelRect& rect) {
  if (rect.empty()) return;
  glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
  DrawBatches(r, m, placed, variant);
}

}  // namespace

void DrawLitModel(Render3D& r, const Render3D::Model& m, const glm::mat4& world,
                  const BlendState& blend) {
  glBindVertexArray(m.vao);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  FlushFrameClear();
  // Only the front sides are drawn, so that a see-through model blends each pixel once. A
  // face's front is counter-clockwise on screen in this left-handed view; a mirroring scale
  // turns that round.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  const bool mirrored = ((m.scale.x < 0.0f) != (m.scale.y < 0.0f)) != (m.scale.z < 0.0f);
  glFrontFace(mirrored ? GL_CW : GL_CCW);

  const BlendShading shading = ApplyBlend(blend);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Alpha 1 over the picture gives the source colour itself: blending would only make software
  // GL read every sample back for nothing. Additive blending still adds.
  const float alpha = shading.alphaScale * m.opacity;
  if (blend.mode != 2 && alpha >= 1.0f && m.opaque) glDisable(GL_BLEND);

  // Normals take the inverse transpose: the rotation with the scale divided out.
  const glm::mat3 rotation = glm::mat3(world);
  glm::mat3 normalMatrix;
  for (int i = 0; i < 3; ++i) {
    const float s = m.scale[i];
    normalMatrix[i] = (s != 0.0f) ? rotation[i] / (s * s) : glm::vec3(0.0f);
  }
  const PlacedModel placed{world, normalMatrix, alpha, shading.invert};

  const ShadowMap* map = r.FindShadowMap(r.usedShadowMap);
  glActiveTexture(GL_TEXTURE0 + kShadowTextureUnit);
  glBindTexture(GL_TEXTURE_2D, map != nullptr && map->rendered ? map->texture : r.noShadowTexture);
  glActiveTexture(GL_TEXTURE0 + kMaterialTextureUnit);

  const int variant = Variant(r, m);
  if ((variant & 2) == 0) {
    DrawBatches(r, m, placed, variant);
    return;
  }
  // With a shadow map: the lookup only where the casters' shadow can fall; elsewhere it would
  // find every texel clear, and the program without it gives the same pixels for less work.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const PixelRect whole{viewport[0], viewport[1], viewport[0] + viewport[2],
                        viewport[1] + viewport[3]};
  const float margin = kShadowReachTexels / static_cast<float>(std::min(map->width, map->height));
  const PixelRect reach = ShadowReach(map->passCast, margin, map->passMatrix, world, m.boxMin,
                                      m.boxMax, r.viewProjection, viewport);
  // Around the reach only the model's own pixels need a draw: a ball wholly in the reach is one
  // draw, not five (software GL sets up a draw's triangles again for every draw).
  const PixelRect shown = OnScreen(world, m.boxMin, m.boxMax, r.viewProjection, viewport);
  const int unshadowed = variant & ~2;
  if (Intersection(reach, shown).empty()) {
    DrawBatches(r, m, placed, unshadowed);
  } else if (Holds(reach, shown)) {
    DrawBatches(r, m, placed, variant);
  } else {
    const PixelRect around[4] = {{whole.x0, whole.y0, whole.x1, reach.y0},
                                 {whole.x0, reach.y1, whole.x1, whole.y1},
                                 {whole.x0, reach.y0, reach.x0, reach.y1},
                                 {reach.x1, reach.y0, whole.x1, reach.y1}};
    glEnable(GL_SCISSOR_TEST);
    DrawBatchesIn(r, m, placed, variant, reach);
    for (const PixelRect& rect : around) {
      DrawBatchesIn(r, m, placed, unshadowed, Intersection(rect, shown));
    }
    glDisable(GL_SCISSOR_TEST);
  }
}
