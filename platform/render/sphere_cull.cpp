// sphere_cull.cpp -- bounding spheres of models and their test against a view's clip volume.
#include "platform/render/sphere_cull.h"

#include <algorithm>
#include <cmath>

bool SphereOutsideView(const glm::mat4& viewProjection, const glm::vec3& centre, float radius) {
  if (!std::isfinite(centre.x + centre.y + centre.z + radius) || radius < 0.0f) return false;
  const glm::mat4& m = viewProjection;
  auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  const glm::vec4 w = row(3);
  // A point p is inside when -w <= x, y, z <= w, i.e. (w +- row_i) . p >= 0 for each i.
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {1.0f, -1.0f}) {
      const glm::vec4 plane = w + side * row(axis);
      const float length = glm::length(glm::vec3(plane));
      if (!(length > 0.0f) || !std::isfinite(length)) continue;
      const float distance = (glm::dot(glm::vec3(plane), centre) + plane.w) / length;
      // A little slack for rounding: culling too little costs time, too much a wrong picture.
      if (distance < -radius * 1.001f - 1e-3f) return true;
    }
  }
  return false;
}

void BoundingSphere(const float* positions, size_t count, size_t strideFloats,
                    glm::vec3* centre, float* radius) {
  *centre = glm::vec3(0.0f);
  *radius = 0.0f;
  if (count == 0) return;
  glm::vec3 lo(positions[0], positions[1], positions[2]), hi = lo;
  for (size_t i = 0; i < count; ++i) {
    const float* p = positions + i * strideFloats;
    lo = glm::min(lo, glm::vec3(p[0], p[1], p[2]));
    hi = glm::max(hi, glm::vec3(p[0], p[1], p[2]));
  }
  *centre = (lo + hi) * 0.5f;
  float farthest = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    const float* p = positions + i * strideFloats;
    farthest = std::max(farthest, glm::length(glm::vec3(p[0], p[1], p[2]) - *centre));
  }
  *radius = farthest;
}
