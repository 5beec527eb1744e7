// shadow_map.h -- depth maps rendered orthographically from a light over a world box.
#pragma once

#include <epoxy/gl.h>

#include <glm/glm.hpp>

#include "platform/render/shadow_reach.h"

struct ShadowMap {
  GLuint texture = 0;  // depth, compared on lookup (sampler2DShadow)
  GLuint framebuffer = 0;
  int width = 0;
  int height = 0;
  // What the last pass rendered: receivers look up passMatrix (world to map coordinates 0..1
  // and depth 0..1); rendered stays false until a pass has run.
  bool rendered = false;
  glm::mat4 passMatrix{1.0f};
  float passDepthRange = 1.0f;  // world units from the map's depth 0 to depth 1
  CastArea passCast;            // where its casters can have covered the map
};

// A depth texture with a framebuffer around it, cleared to the far depth. False (and nothing
// left allocated) when the driver cannot render to it.
bool CreateShadowMapTarget(int width, int height, ShadowMap& map);
void DestroyShadowMapTarget(ShadowMap& map);

// World to map coordinates 0..1 and depth 0..1, from the pass's view-projection.
glm::mat4 MapMatrix(const glm::mat4& passViewProjection);

// The light's orthographic view-projection that holds the box (clip space, -1..1) with a rim
// of a few texels of a `texels`-wide map that nothing inside the box reaches, and the depth
// span in world units it covers.
glm::mat4 ShadowViewProjection(const glm::vec3& direction, const glm::vec3& boxMin,
                               const glm::vec3& boxMax, int texels, float* depthRange);
