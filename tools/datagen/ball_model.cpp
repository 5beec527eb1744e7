// ball_model.cpp -- the ball: a low-poly sphere of diameter 1 in six coloured gores, so that
// its turning about the vertical axis shows from any side and from above.
#include "tools/datagen/det_math.h"
#include "tools/datagen/model_parts.h"

namespace datagen {

MqoModel BuildBall() {
  MqoModel model;
  const int gores[6] = {
      model.Material({"ball_red", 0.95, 0.15, 0.12, 0.8, 0.55, 0.05, 0.5, 20}),
      model.Material({"ball_white", 0.95, 0.95, 0.92, 0.8, 0.55, 0.05, 0.5, 20}),
      model.Material({"ball_blue", 0.12, 0.35, 0.95, 0.8, 0.55, 0.05, 0.5, 20}),
      model.Material({"ball_yellow", 0.98, 0.85, 0.1, 0.8, 0.55, 0.05, 0.5, 20}),
      model.Material({"ball_green", 0.15, 0.8, 0.3, 0.8, 0.55, 0.05, 0.5, 20}),
      model.Material({"ball_purple", 0.7, 0.2, 0.9, 0.8, 0.55, 0.05, 0.5, 20}),
  };
  MqoObject sphere;
  sphere.name = "ball";
  sphere.smooth = true;
  sphere.facet = 59.5;
  const int kSlices = 12, kStacks = 8;  // 2 slices a gore
  const double r = 0.5;
  int top = sphere.Vertex({0, r, 0});
  std::vector<int> rings;
  for (int s = 1; s < kStacks; ++s) {
    double phi = kPi * s / kStacks;
    for (int i = 0; i < kSlices; ++i) {
      double theta = kTwoPi * i / kSlices;
      rings.push_back(sphere.Vertex({r * Sin(phi) * Cos(theta), r * Cos(phi), r * Sin(phi) * Sin(theta)}));
    }
  }
  int bottom = sphere.Vertex({0, -r, 0});
  auto at = [&](int stack, int slice) { return rings[(stack - 1) * kSlices + (slice % kSlices)]; };
  // Seen from outside the ring order i -> i+1 runs clockwise from above (x to z in a
  // left-to-right sense), so the fans and quads list their corners to face outward.
  for (int i = 0; i < kSlices; ++i) {
    int m = gores[i / 2];
    sphere.Face3(top, at(1, i + 1), at(1, i), m);
    for (int s = 1; s < kStacks - 1; ++s)
      sphere.Face4(at(s, i), at(s, i + 1), at(s + 1, i + 1), at(s + 1, i), m);
    sphere.Face3(bottom, at(kStacks - 1, i), at(kStacks - 1, i + 1), m);
  }
  model.objects.push_back(sphere);
  return model;
}

}  // namespace datagen
