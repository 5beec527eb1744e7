// scene_model.cpp -- a model's vertex and index buffers, its textures and its materials.
#include "platform/render/scene_model.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>

#include "platform/readers/image_file.h"
#include "platform/readers/load_report.h"
#include "platform/readers/mqo_reader.h"
#include "platform/render/gl_checks.h"
#include "platform/render/gl_util.h"
#include "platform/render/sphere_cull.h"
#include "kit/sjis.h"

namespace {

// opaque tells whether every texel has full alpha.
GLuint UploadTexture(const std::string& path, bool* opaque, PictureBudget* budget) {
  RgbaImage image;
  // On an empty path or a failed load *opaque is left as the caller set it; BuildModel starts it
  // at true, so a missing texture never makes the model count as translucent.
  if (path.empty() || !LoadRgbaImage(path, image, MaxTextureSize(), budget)) return 0;
  *opaque = true;
  // Alpha is every fourth byte, at 3, 7, 11 and so on. A single texel of 254 is enough to clear
  // the flag.
  for (size_t i = 3; i < image.pixels.size(); i += 4) *opaque = *opaque && image.pixels[i] == 255;
  return UploadRgbaTexture(image.width, image.height, image.pixels.data(), GL_REPEAT);
}

// Whether two materials give the lit program the same uniforms and texture.
bool LightAlike(const SceneModel::Batch& a, const SceneModel::Batch& b) {
  // The comparison is exact, with no tolerance. A field added to Batch that the shader reads must
  // be compared here too, or batches that differ in it would be merged and drawn with the first
  // one's value.
  return a.diffuse == b.diffuse && a.ambient == b.ambient && a.emissive == b.emissive &&
         a.specular == b.specular && a.power == b.power && a.texture == b.texture;
}

}  // namespace

// Works in three steps: bounds and vertex alpha on the CPU, then the buffers and their layout
// under one vertex array, then the materials, with textures loaded on first use. It changes GL
// bindings, so it needs a current context.
std::unique_ptr<SceneModel> BuildModel(const MqoModel& data, const std::string& path,
                                       PictureBudget* budget) {
  auto model = std::make_unique<SceneModel>();
  if (!data.vertices.empty()) {
    // The stride is counted in floats, not bytes, because BoundingSphere steps a float pointer
    // through the vertices.
    BoundingSphere(data.vertices[0].position, data.vertices.size(),
                   sizeof(MqoVertex) / sizeof(float), &model->boundsCentre, &model->boundsRadius);
    // Starting from a real vertex keeps the origin out of the box: points between 5 and 7 give
    // 5..7, not 0..7. A model without vertices keeps the zero box and radius.
    model->boxMin = model->boxMax = glm::make_vec3(data.vertices[0].position);
    for (const MqoVertex& v : data.vertices) {
      model->boxMin = glm::min(model->boxMin, glm::make_vec3(v.position));
      model->boxMax = glm::max(model->boxMax, glm::make_vec3(v.position));
    }
  }
  for (const MqoVertex& v : data.vertices) model->opaque = model->opaque && v.color[3] >= 1.0f;
  glActiveTexture(GL_TEXTURE0);

  glGenVertexArrays(1, &model->vao);
  glBindVertexArray(model->vao);
  glGenBuffers(1, &model->vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, model->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MqoVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &model->indexBuffer);
  // The vertex array records the element buffer binding, so this has to happen while the vao is
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, model->indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MqoVertex);
  glEnableVertexAttribArray(0);
  // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment. Locations 0 to
  // 3 are position, normal, uv and colour, and must match the inputs of the shaders that draw the
  // model.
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
  // Unbound, so that no later buffer binding changes the model's arrays.
  glBindVertexArray(0);

  // Keyed by the name as the file spells it. Failures are stored as 0 too, so a texture that
  // several materials share is loaded, or reported missing, once.
  std::map<std::string, GLuint> texturesByName;
  for (const MqoBatch& b : data.batches) {
    const MqoMaterial& m = data.materials[b.material];
    SceneModel::Batch batch;
    batch.indexCount = static_cast<GLsizei>(b.indexCount);
    // Index offsets are in bytes for the draw call: a first index of 36 becomes 144.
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
        GLuint texture = UploadTexture(file, &opaqueTexture, budget);
        if (texture == 0) {
          // With no file found, the report gives the path where the texture was looked for, or the
          // bare name if that is empty as well.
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
  glBindTexture(GL_TEXTURE_2D, 0);
  CheckGLError("LoadModel");
  return model;
}

void DeleteModel(SceneModel& m) {
  // Needs the context the objects were made in. The struct keeps its old names, so it must not be
  // drawn or deleted again afterwards.
  glDeleteVertexArrays(1, &m.vao);
  glDeleteBuffers(1, &m.vertexBuffer);
  glDeleteBuffers(1, &m.indexBuffer);
  if (!m.textures.empty()) {
    glDeleteTextures(static_cast<GLsizei>(m.textures.size()), m.textures.data());
  }
}

glm::mat4 ModelMatrix(const ScenePlacement& m) {
  // Each glm call multiplies on the right, so the last one written acts first on a vertex: scale,
  // then x, y and z rotation, then the move. The angles are in radians.
  glm::mat4 world = glm::translate(glm::mat4(1.0f), m.position);
  world = glm::rotate(world, m.rotation.z, glm::vec3(0.0f, 0.0f, 1.0f));
  world = glm::rotate(world, m.rotation.y, glm::vec3(0.0f, 1.0f, 0.0f));
  world = glm::rotate(world, m.rotation.x, glm::vec3(1.0f, 0.0f, 0.0f));
  return glm::scale(world, m.scale);
}

bool OutsideView(const SceneModel& m, const glm::mat4& world, const glm::vec3& scale,
                 const glm::mat4& viewProjection) {
  const glm::vec3 centre = glm::vec3(world * glm::vec4(m.boundsCentre, 1.0f));
  // Rotation keeps lengths, so the largest scale factor bounds the sphere's growth. The absolute
  // value is for mirrored models: scale (1, -3, 2) turns a radius of 2 into 6.
  const glm::vec3 s = glm::abs(scale);
  return SphereOutsideView(viewProjection, centre, m.boundsRadius * std::max({s.x, s.y, s.z}));
}
