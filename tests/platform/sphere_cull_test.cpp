// Bounding spheres and the view test that skips models nothing of which can be seen.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <random>
#include <vector>

#include "platform/render/sphere_cull.h"

namespace {

// The game's camera: 60 degrees, 1000 x 600, near 52 and far 20519, at the origin looking
// along +Z; and a light's orthographic box of 2000 x 300 x 2000 seen from above.
glm::mat4 Camera() {
  return glm::perspectiveLH_NO(glm::radians(60.0f), 1000.0f / 600.0f, 51.96f, 20519.6f) *
         glm::lookAtLH(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
}

glm::mat4 LightBox() {
  const glm::mat4 view = glm::lookAtLH(glm::vec3(0.0f, 150.0f, 0.0f), glm::vec3(0.0f),
                                       glm::vec3(0.0f, 0.0f, 1.0f));
  return glm::orthoLH_NO(-1000.0f, 1000.0f, -1000.0f, 1000.0f, -1.0f, 301.0f) * view;
}

bool InsideClip(const glm::mat4& viewProjection, const glm::vec3& p) {
  const glm::vec4 c = viewProjection * glm::vec4(p, 1.0f);
  return std::fabs(c.x) <= c.w && std::fabs(c.y) <= c.w && std::fabs(c.z) <= c.w;
}

TEST(SphereCull, CasesAgainstTheCameraAndTheLightBox) {
  // tan 30 x 1000 x 5/3 is the half width of the view 1000 units ahead: about 962.
  struct Case {
    const char* name;
    bool light;
    glm::vec3 centre;
    float radius;
    bool outside;
  } cases[] = {
      {"straight ahead", false, {0, 0, 1000}, 10, false},
      {"behind the camera", false, {0, 0, -100}, 10, true},
      {"behind but reaching past the near plane", false, {0, 0, -100}, 200, false},
      {"beyond the far plane", false, {0, 0, 21000}, 100, true},
      {"centre left of the view, edge inside", false, {-1000, 0, 1000}, 60, false},
      {"wholly left of the view", false, {-1200, 0, 1000}, 60, true},
      {"wholly above the view", false, {0, 700, 1000}, 60, true},
      {"huge round the camera", false, {0, 0, 0}, 50000, false},
      {"broken centre is kept", false, {NAN, 0, 0}, 1, false},
      {"infinite radius is kept", false, {0, 0, -100}, INFINITY, false},
      {"ball in the light box", true, {500, 50, 500}, 50, false},
      {"ball just across the box's side", true, {1040, 50, 0}, 50, false},
      {"ball beyond the box's side", true, {1100, 50, 0}, 50, true},
      {"ball above the ceiling", true, {0, 500, 0}, 50, true},
      {"ball below the floor", true, {0, -260, 0}, 50, true},
      {"ball reaching up through the floor", true, {0, -190, 0}, 50, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SphereOutsideView(c.light ? LightBox() : Camera(), c.centre, c.radius), c.outside)
        << c.name;
  }
}

// Whatever is culled has no point in the view; whatever has its centre in view is kept.
TEST(SphereCull, NeverCullsAnythingVisible) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-3000.0f, 3000.0f), size(1.0f, 800.0f),
      unit(-1.0f, 1.0f);
  int culled = 0, kept = 0;
  for (const glm::mat4& view : {Camera(), LightBox()}) {
    for (int i = 0; i < 3000; ++i) {
      const glm::vec3 centre(coordinate(random), coordinate(random) * 0.3f, coordinate(random));
      const float radius = size(random);
      const bool outside = SphereOutsideView(view, centre, radius);
      if (InsideClip(view, centre)) {
        EXPECT_FALSE(outside) << i;
      }
      if (!outside) {
        ++kept;
        continue;
      }
      ++culled;
      for (int k = 0; k < 200; ++k) {
        glm::vec3 d(unit(random), unit(random), unit(random));
        if (glm::length(d) > 1.0f || glm::length(d) == 0.0f) continue;
        ASSERT_FALSE(InsideClip(view, centre + d * radius)) << "sphere " << i << " point " << k;
      }
    }
  }
  // Both verdicts must have come up for the check above to mean anything.
  EXPECT_GT(culled, 500);
  EXPECT_GT(kept, 500);
}

TEST(SphereCull, BoundingSphereHoldsEveryPoint) {
  // x y z and one more float per point, as a vertex with other fields after its position.
  const std::vector<float> points = {-1, 0, 0, 9,  3, 0, 0, 9,  1, 4, 0, 9,
                                     1,  -2, 2, 9, 1, 1, -1, 9};
  glm::vec3 centre;
  float radius = 0.0f;
  BoundingSphere(points.data(), points.size() / 4, 4, &centre, &radius);
  EXPECT_EQ(centre, glm::vec3(1.0f, 1.0f, 0.5f));  // the middle of the box round them
  float farthest = 0.0f;
  for (size_t i = 0; i < points.size(); i += 4) {
    farthest = std::max(farthest, glm::length(glm::vec3(points[i], points[i + 1], points[i + 2]) -
                                              centre));
  }
  EXPECT_FLOAT_EQ(radius, farthest);

  BoundingSphere(points.data(), 0, 4, &centre, &radius);
  EXPECT_EQ(centre, glm::vec3(0.0f));
  EXPECT_EQ(radius, 0.0f);
}

}  // namespace
