// shadow_map.cpp -- the shadow map's depth texture, framebuffer and light projection.
#include "platform/render/shadow_map.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/gl_util.h"

bool CreateShadowMapTarget(int width, int height, ShadowMap& map) {
  const int largest = MaxTextureSize();
  if (width <= 0 || height <= 0 || width > largest || height > largest) return false;

  glGenTextures(1, &map.texture);
  glBindTexture(GL_TEXTURE_2D, map.texture);
  AllocateTextureLevels(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, width, height,
                        1);
  // Linear filtering of a compared texture blends four verdicts: cheap soft edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Lookups outside the map read its rim, which casters never reach (see ShadowViewProjection):
  // cheaper under software GL than a border colour.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

  glGenFramebuffers(1, &map.framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, map.framebuffer);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.texture, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete =
      glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    // The bindings are left: every pass binds its own target (pass_state.h).
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!complete) {
    DestroyShadowMapTarget(map);
    return false;
  }
  map.width = width;
  map.height = height;
  return true;
}

void DestroyShadowMapTarget(ShadowMap& map) {
  if (map.framebuffer != 0) glDeleteFramebuffers(1, &map.framebuffer);
  if (map.texture != 0) glDeleteTextures(1, &map.texture);
  map.framebuffer = 0;
  map.texture = 0;
}

glm::mat4 MapMatrix(const glm::mat4& passViewProjection) {
  // Clip space -1..1 to map coordinates and depth 0..1.
  const glm::mat4 toMap = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)),
                                     glm::vec3(0.5f));
  return toMap * passViewProjection;
}

glm::mat4 ShadowViewProjection(const glm::vec3& direction, const glm::vec3& boxMin,
                               const glm::vec3& boxMax, int texels, float* depthRange) {
  const glm::vec3 centre = (boxMin + boxMax) * 0.5f;
  const glm::vec3 up = std::fabs(direction.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f)
                                                      : glm::vec3(0.0f, 1.0f, 0.0f);
  const glm::mat4 view = glm::lookAtLH(centre - direction, centre, up);
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 p((corner & 1) ? boxMax.x : boxMin.x, (corner & 2) ? boxMax.y : boxMin.y,
                      (corner & 4) ? boxMax.z : boxMin.z);
    const glm::vec3 q = glm::vec3(view * glm::vec4(p, 1.0f));
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  // Across the map, a rim of two texels and a unit that the box never reaches: lookups beyond
  // the map read it and find nothing in the way. Along the light, a unit of room on each side.
  const float n = static_cast<float>(std::max(texels, 8));
  const glm::vec3 pad((2.0f * (hi.x - lo.x) / n + 1.0f) / (1.0f - 4.0f / n),
                      (2.0f * (hi.y - lo.y) / n + 1.0f) / (1.0f - 4.0f / n), 1.0f);
  lo -= pad;
  hi += pad;
  if (depthRange != nullptr) *depthRange = hi.z - lo.z;
  return glm::orthoLH_NO(lo.x, hi.x, lo.y, hi.y, lo.z, hi.z) * view;
}
