// shadow_reach.cpp -- where on the screen a model can lie in a shadow.
#include "platform/render/shadow_reach.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Pixels of slack round the rectangle: a pixel on a triangle's edge is shaded at its centre,
// which can lie a little outside the triangle.
constexpr int kPadPixels = 4;

glm::vec3 Corner(const glm::mat4& world, const glm::vec3& lo, const glm::vec3& hi, int i) {
  const glm::vec3 p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
  return glm::vec3(world * glm::vec4(p, 1.0f));
}

// A half-space dot(normal, p) + offset >= 0.
struct HalfSpace {
  glm::vec3 normal;
  float offset;
  float At(const glm::vec3& p) const { return glm::dot(normal, p) + offset; }
};

// The part of a convex polygon inside the half-space.
std::vector<glm::vec3> Clip(const std::vector<glm::vec3>& polygon, const HalfSpace& h) {
  std::vector<glm::vec3> out;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const glm::vec3& a = polygon[i];
    const glm::vec3& b = polygon[(i + 1) % polygon.size()];
    const float da = h.At(a), db = h.At(b);
    if (da >= 0.0f) out.push_back(a);
    if ((da >= 0.0f) != (db >= 0.0f)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return out;
}

// The rectangle round points of the world as the viewport shows them, widened by the slack; the
// whole viewport where one lies at or behind the camera (no rectangle on the screen bounds
// them), nothing without points.
PixelRect Bounds(const std::vector<glm::vec3>& points, const glm::mat4& viewProjection,
                 const int viewport[4]) {
  const PixelRect whole{viewport[0], viewport[1], viewport[0] + viewport[2],
                        viewport[1] + viewport[3]};
  if (points.empty()) return PixelRect{};
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (const glm::vec3& p : points) {
    const glm::vec4 clip = viewProjection * glm::vec4(p, 1.0f);
    if (!(clip.w > 1e-3f)) return whole;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    lo = glm::min(lo, ndc);
    hi = glm::max(hi, ndc);
  }
  if (!std::isfinite(lo.x + lo.y + hi.x + hi.y)) return whole;

  auto toPixels = [](float ndc, int origin, int size) {
    return origin + (std::clamp(ndc, -2.0f, 2.0f) * 0.5f + 0.5f) * static_cast<float>(size);
  };
  auto below = [](float v) { return static_cast<int>(std::floor(v)) - kPadPixels; };
  auto above = [](float v) { return static_cast<int>(std::ceil(v)) + kPadPixels; };
  PixelRect r;
  r.x0 = std::max(whole.x0, below(toPixels(lo.x, viewport[0], viewport[2])));
  r.y0 = std::max(whole.y0, below(toPixels(lo.y, viewport[1], viewport[3])));
  r.x1 = std::min(whole.x1, above(toPixels(hi.x, viewport[0], viewport[2])));
  r.y1 = std::min(whole.y1, above(toPixels(hi.y, viewport[1], viewport[3])));
  return r;
}

}  // namespace

void AddCaster(CastArea& area, const glm::mat4& mapMatrix, const glm::mat4& world,
               const glm::vec3& boxMin, const glm::vec3& boxMax) {
  for (int i = 0; i < 8; ++i) {
    const glm::vec4 m = mapMatrix * glm::vec4(Corner(world, boxMin, boxMax, i), 1.0f);
    const glm::vec2 xy = glm::vec2(m) / m.w;
    area.lo = glm::min(area.lo, xy);
    area.hi = glm::max(area.hi, xy);
  }
}

PixelRect ShadowReach(const CastArea& area, float margin, const glm::mat4& mapMatrix,
                      const glm::mat4& world, const glm::vec3& boxMin, const glm::vec3& boxMax,
                      const glm::mat4& viewProjection, const int viewport[4]) {
  const PixelRect whole{viewport[0], viewport[1], viewport[0] + viewport[2],
                        viewport[1] + viewport[3]};
  if (area.empty()) return PixelRect{};
  if (!std::isfinite(area.lo.x + area.lo.y + area.hi.x + area.hi.y)) return whole;

  // The prism: map x and y within the area (the map is an orthographic view, so each is an
  // affine function of the world point).
  auto row = [&](int r) {
    return glm::vec4(mapMatrix[0][r], mapMatrix[1][r], mapMatrix[2][r], mapMatrix[3][r]);
  };
  const glm::vec4 mx = row(0), my = row(1);
  const HalfSpace prism[4] = {
      {glm::vec3(mx), mx.w - (area.lo.x - margin)},
      {-glm::vec3(mx), (area.hi.x + margin) - mx.w},
      {glm::vec3(my), my.w - (area.lo.y - margin)},
      {-glm::vec3(my), (area.hi.y + margin) - my.w},
  };

  // Every corner of the box's part inside the prism lies on a face of the box clipped to it.
  glm::vec3 c[8];
  for (int i = 0; i < 8; ++i) c[i] = Corner(world, boxMin, boxMax, i);
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  std::vector<glm::vec3> inside;
  for (const auto& face : faces) {
    std::vector<glm::vec3> polygon = {c[face[0]], c[face[1]], c[face[2]], c[face[3]]};
    for (const HalfSpace& h : prism) polygon = Clip(polygon, h);
    inside.insert(inside.end(), polygon.begin(), polygon.end());
  }
  return Bounds(inside, viewProjection, viewport);
}

PixelRect OnScreen(const glm::mat4& world, const glm::vec3& boxMin, const glm::vec3& boxMax,
                   const glm::mat4& viewProjection, const int viewport[4]) {
  std::vector<glm::vec3> corners;
  for (int i = 0; i < 8; ++i) corners.push_back(Corner(world, boxMin, boxMax, i));
  return Bounds(corners, viewProjection, viewport);
}

PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
  return PixelRect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                   std::min(a.y1, b.y1)};
}

bool Holds(const PixelRect& outer, const PixelRect& inner) {
  return inner.empty() || (outer.x0 <= inner.x0 && outer.y0 <= inner.y0 &&
                           outer.x1 >= inner.x1 && outer.y1 >= inner.y1);
}
