// sphere_cull.h -- whether a bounding sphere lies wholly outside a view's clip volume.
#pragma once

#include <cstddef>
#include <glm/glm.hpp>

// True when the sphere (world centre and radius) is entirely on the outer side of one of the
// six planes of the clip volume of `viewProjection` (OpenGL clip space, -w..w on each axis):
// nothing of it can reach the picture, so it need not be drawn. A sphere that is not a
// finite one is never culled.
bool SphereOutsideView(const glm::mat4& viewProjection, const glm::vec3& centre, float radius);

// The sphere round a model's points: the centre of their bounding box and the distance to the
// farthest point. count 0 gives a zero sphere at the origin.
void BoundingSphere(const float* positions, size_t count, size_t strideFloats,
                    glm::vec3* centre, float* radius);
