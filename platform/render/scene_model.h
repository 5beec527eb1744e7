// scene_model.h -- a model's GL buffers and materials, built from what the MQO reader read.
#pragma once

#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/readers/picture_budget.h"
#include "platform/render/scene.h"

struct MqoModel;

struct SceneModel {
  struct Batch {
    GLsizei indexCount = 0;
    size_t indexOffset = 0;  // bytes
    float diffuse = 0.8f;
    glm::vec3 ambient{0.6f}, emissive{0.0f}, specular{0.0f};
    float power = 5.0f;
    GLuint texture = 0;  // 0: untextured
  };
  GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
  // The file's materials in order, each run of materials that light alike in one batch: they
  // differ only in colour, which the vertices carry. Together they hold every index.
  std::vector<Batch> batches;
  GLsizei indexCount = 0;
  std::vector<GLuint> textures;  // owned, shared by the batches
  bool opaque = true;     // every vertex colour and texel has full alpha
  bool textured = false;  // some material has a texture
  glm::vec3 boundsCentre{0.0f};  // the sphere round the model's own points
  float boundsRadius = 0.0f;
  glm::vec3 boxMin{0.0f}, boxMax{0.0f};  // and the box round them
};

// A model's buffers and textures from what the MQO reader read from `path` (textures are
// looked up beside it; a missing one, or one that budget (when given) does not hold, leaves its
// material untextured).
std::unique_ptr<SceneModel> BuildModel(const MqoModel& data, const std::string& path,
                                       PictureBudget* budget = nullptr);
// Its GL objects go.
void DeleteModel(SceneModel& m);

// World = T x Rz x Ry x Rx x S.
glm::mat4 ModelMatrix(const ScenePlacement& placed);
// True when nothing of the model, placed by `world` with that scale, can reach the view of
// `viewProjection`.
bool OutsideView(const SceneModel& m, const glm::mat4& world, const glm::vec3& scale,
                 const glm::mat4& viewProjection);
