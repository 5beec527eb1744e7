// shadow_reach.h -- where on the screen a model can lie in a shadow.
//
// A shadow map's texels that no caster covered keep the far depth, and a lookup of four such
// texels lights the pixel fully: exactly what the lit program without the shadow lookup gives.
// Only pixels whose lookup reaches the texels under the casters need the lookup, which is a
// large part of a frame's work on software GL. Those pixels lie in the prism that the casters'
// area of the map sweeps along the light; a model's part of it is bounded here on the screen.
#pragma once

#include <glm/glm.hpp>

// Map coordinates (0..1 across the map) that the casters of a pass can have covered.
struct CastArea {
  glm::vec2 lo{1e30f}, hi{-1e30f};
  bool empty() const { return !(lo.x <= hi.x && lo.y <= hi.y); }
};

// Adds a caster: its box (the model's own, placed by `world`) seen through `mapMatrix`
// (world to map coordinates 0..1).
void AddCaster(CastArea& area, const glm::mat4& mapMatrix, const glm::mat4& world,
               const glm::vec3& boxMin, const glm::vec3& boxMax);

// Pixels in window coordinates, x0 <= x < x1 and y0 <= y < y1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The pixels of a model (its own box placed by `world`) that can take a shadow from `area`
// widened by `margin` (map units), in `viewport` (x, y, width, height) as `viewProjection`
// shows the world. The whole viewport when the part of the box in question reaches behind the
// camera, where no rectangle on the screen bounds it.
PixelRect ShadowReach(const CastArea& area, float margin, const glm::mat4& mapMatrix,
                      const glm::mat4& world, const glm::vec3& boxMin, const glm::vec3& boxMax,
                      const glm::mat4& viewProjection, const int viewport[4]);

// The pixels a model (its own box placed by `world`) can cover; the whole viewport when the box
// reaches behind the camera.
PixelRect OnScreen(const glm::mat4& world, const glm::vec3& boxMin, const glm::vec3& boxMax,
                   const glm::mat4& viewProjection, const int viewport[4]);

PixelRect Intersection(const PixelRect& a, const PixelRect& b);

// Whether every pixel of `inner` lies in `outer` (an empty `inner` always does).
bool Holds(const PixelRect& outer, const PixelRect& inner);
