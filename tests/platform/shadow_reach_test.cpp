// Where a model can take a shadow: every point of the model whose place on the map lies in the
// casters' area shows inside the rectangle, and the rectangle leaves out what it can.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <random>
#include <string>

#include "platform/render/shadow_map.h"
#include "platform/render/shadow_reach.h"

namespace {

const int kViewport[4] = {0, 0, 1000, 600};

glm::mat4 Camera(glm::vec3 eye, glm::vec3 target) {
  const glm::mat4 projection =
      glm::perspectiveLH_NO(1.0471976f, 1000.0f / 600.0f, 52.0f, 20520.0f);
  return projection * glm::lookAtLH(eye, target, glm::vec3(0.0f, 1.0f, 0.0f));
}

// The map of a 2000 x 2000 box round the origin, the light falling steeply as by day.
glm::mat4 Map() {
  float range = 0.0f;
  return MapMatrix(ShadowViewProjection(glm::normalize(glm::vec3(0.57f, -1.0f, 0.82f)),
                                        glm::vec3(-1000, -1, -1000), glm::vec3(1000, 300, 1000),
                                        1024, &range));
}

struct Scene {
  const char* what;
  glm::vec3 eye, target;
  glm::vec3 casterMin, casterMax;  // a box that casts, in the world
  glm::mat4 world;                 // places the receiving box
  glm::vec3 boxMin, boxMax;        // the receiver's own box
  glm::vec3 sampleMin, sampleMax;  // the part of it that the points are taken from
};

// Points all over the receiver's sampled part (its faces and inside): each whose place on the
// map lies in the area (widened by the margin) and that the camera sees must fall in the
// rectangle.
void ExpectEveryShadowablePointInside(const Scene& s, const CastArea& area, float margin,
                                      const glm::mat4& map, const PixelRect& rect) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const glm::mat4 view = Camera(s.eye, s.target);
  int tested = 0;
  for (int i = 0; i < 200000; ++i) {
    glm::vec3 t(unit(random), unit(random), unit(random));
    if (i % 2 == 0) t[i / 2 % 3] = (i / 6) % 2;  // half of them on a face
    const glm::vec3 local = s.sampleMin + t * (s.sampleMax - s.sampleMin);
    const glm::vec3 p = glm::vec3(s.world * glm::vec4(local, 1.0f));
    const glm::vec4 m = map * glm::vec4(p, 1.0f);
    if (m.x < area.lo.x - margin || m.x > area.hi.x + margin || m.y < area.lo.y - margin ||
        m.y > area.hi.y + margin) {
      continue;
    }
    const glm::vec4 clip = view * glm::vec4(p, 1.0f);
    if (clip.w <= 0.0f || std::abs(clip.x) > clip.w || std::abs(clip.y) > clip.w) continue;
    const float x = (clip.x / clip.w * 0.5f + 0.5f) * 1000.0f;
    const float y = (clip.y / clip.w * 0.5f + 0.5f) * 600.0f;
    ++tested;
    ASSERT_TRUE(x >= rect.x0 && x <= rect.x1 && y >= rect.y0 && y <= rect.y1)
        << s.what << ": point seen at (" << x << ", " << y << ") outside " << rect.x0 << ".."
        << rect.x1 << " x " << rect.y0 << ".." << rect.y1;
  }
  EXPECT_GT(tested, 100) << s.what << ": the scene puts too few points in the shadow's reach";
}

TEST(ShadowReach, HoldsEveryPixelThatCanBeShadowedAndLittleElse) {
  const glm::mat4 map = Map();
  const float margin = 3.0f / 1024.0f;
  const glm::mat4 flat(1.0f);
  const Scene scenes[] = {
      // The title's view: a small car on a wide flat course, seen from 500 units away.
      {"a car on the course", {500 + 433, 255, -500}, {500, 5, -500}, {480, 0, -520},
       {520, 12, -480}, flat, {-1000, -1, -3000}, {1000, 0, 10000}, {300, -1, -700},
       {700, 0, -300}},
      // A ball on the course ahead of a chase camera.
      {"a ball ahead", {0, 400, -600}, {0, 0, 400}, {-40, 0, 260}, {40, 80, 340}, flat,
       {-1000, -1, -3000}, {1000, 0, 10000}, {-300, -1, 0}, {300, 0, 700}},
      // A turned and scaled receiver: a low wide block.
      {"a turned block", {300, 600, -900}, {0, 0, 0}, {-30, 0, -30}, {30, 60, 30},
       glm::scale(glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0, 1, 0)), glm::vec3(4, 1, 2)),
       {-100, 0, -100}, {100, 20, 100}, {-100, 0, -100}, {100, 20, 100}},
  };
  for (const Scene& s : scenes) {
    SCOPED_TRACE(s.what);
    CastArea area;
    AddCaster(area, map, flat, s.casterMin, s.casterMax);
    ASSERT_FALSE(area.empty());
    const PixelRect rect = ShadowReach(area, margin, map, s.world, s.boxMin, s.boxMax,
                                       Camera(s.eye, s.target), kViewport);
    ASSERT_FALSE(rect.empty());
    // Much less than the screen: the point of the rectangle.
    EXPECT_LT((rect.x1 - rect.x0) * (rect.y1 - rect.y0), 1000 * 600 / 2)
        << rect.x0 << ".." << rect.x1 << " x " << rect.y0 << ".." << rect.y1;
    ExpectEveryShadowablePointInside(s, area, margin, map, rect);
  }
}

TEST(ShadowReach, NothingWithoutCastersOrOutOfTheirReach) {
  const glm::mat4 map = Map();
  const glm::mat4 view = Camera({0, 400, -600}, {0, 0, 400});
  CastArea none;
  EXPECT_TRUE(ShadowReach(none, 0.003f, map, glm::mat4(1.0f), {-1000, -1, -3000},
                          {1000, 0, 10000}, view, kViewport)
                  .empty());
  // A caster far to the side of a small receiver: its shadow falls beside it.
  CastArea aside;
  AddCaster(aside, map, glm::mat4(1.0f), {700, 0, 0}, {760, 60, 60});
  EXPECT_TRUE(ShadowReach(aside, 0.003f, map, glm::mat4(1.0f), {-50, 0, -50}, {50, 10, 50}, view,
                          kViewport)
                  .empty());
}

TEST(ShadowReach, TheWholeScreenWhereTheReachPassesBehindTheCamera) {
  const glm::mat4 map = Map();
  CastArea area;
  AddCaster(area, map, glm::mat4(1.0f), {-50, 0, -50}, {50, 100, 50});
  // The camera stands in the shadow's reach, on the course, looking along it.
  const PixelRect rect =
      ShadowReach(area, 0.003f, map, glm::mat4(1.0f), {-1000, -1, -3000}, {1000, 0, 10000},
                  Camera({0, 20, 0}, {0, 20, 1000}), kViewport);
  EXPECT_EQ(rect.x0, 0);
  EXPECT_EQ(rect.y0, 0);
  EXPECT_EQ(rect.x1, 1000);
  EXPECT_EQ(rect.y1, 600);
}

// Where a model can show at all: every point of its box, placed by its matrix, that the camera
// sees falls inside, and a box reaching behind the camera gets the whole screen.
TEST(ShadowReach, OnScreenHoldsEveryPointOfTheModelTheCameraSees) {
  struct Case {
    const char* what;
    glm::vec3 eye, target;
    glm::mat4 world;
    glm::vec3 boxMin, boxMax;
  };
  const Case cases[] = {
      {"a ball ahead of a chase camera", {0, 400, -600}, {0, 0, 400},
       glm::translate(glm::mat4(1.0f), glm::vec3(120, 40, 300)), {-40, -40, -40}, {40, 40, 40}},
      {"a turned and stretched block", {300, 600, -900}, {0, 0, 0},
       glm::scale(glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0, 1, 0)), glm::vec3(4, 1, 2)),
       {-100, 0, -100}, {100, 20, 100}},
      {"a car on the course far below", {933, 255, -500}, {500, 5, -500},
       glm::translate(glm::mat4(1.0f), glm::vec3(500, 0, -500)), {-20, 0, -12}, {20, 12, 12}},
  };
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const glm::mat4 view = Camera(c.eye, c.target);
    const PixelRect rect = OnScreen(c.world, c.boxMin, c.boxMax, view, kViewport);
    ASSERT_FALSE(rect.empty());
    EXPECT_LT((rect.x1 - rect.x0) * (rect.y1 - rect.y0), 1000 * 600 / 4)
        << rect.x0 << ".." << rect.x1 << " x " << rect.y0 << ".." << rect.y1;
    for (int i = 0; i < 20000; ++i) {
      glm::vec3 t(unit(random), unit(random), unit(random));
      t[i % 3] = (i / 3) % 2;  // on a face
      const glm::vec3 local = c.boxMin + t * (c.boxMax - c.boxMin);
      const glm::vec4 clip = view * (c.world * glm::vec4(local, 1.0f));
      ASSERT_GT(clip.w, 0.0f);
      const float x = (clip.x / clip.w * 0.5f + 0.5f) * 1000.0f;
      const float y = (clip.y / clip.w * 0.5f + 0.5f) * 600.0f;
      ASSERT_TRUE(x >= rect.x0 && x <= rect.x1 && y >= rect.y0 && y <= rect.y1)
          << "point seen at (" << x << ", " << y << ") outside " << rect.x0 << ".." << rect.x1
          << " x " << rect.y0 << ".." << rect.y1;
    }
  }
  // The course round a camera standing on it.
  const PixelRect all = OnScreen(glm::mat4(1.0f), {-1000, -1, -3000}, {1000, 0, 10000},
                                 Camera({0, 20, 0}, {0, 20, 1000}), kViewport);
  EXPECT_TRUE(all.x0 == 0 && all.y0 == 0 && all.x1 == 1000 && all.y1 == 600)
      << all.x0 << ".." << all.x1 << " x " << all.y0 << ".." << all.y1;
}

}  // namespace
