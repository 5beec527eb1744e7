// course_model.cpp -- the course: a straight asphalt road 1000 wide from behind the start area
// (z = -1200) to past the finish (z = 10400), chequered lines at the start (z = 0) and the finish
// (z = 10000), red and white kerbs on x = 0..20 and 980..1000 with barriers outside them,
// a light band across the road every 200 units and a dashed centre line so that speed shows
// from the chase camera high above, and mown grass with trees around it for the title's view.
#include <cmath>
#include <string>

#include "tools/datagen/det_math.h"
#include "tools/datagen/model_parts.h"
#include "tools/datagen/stroke_font.h"

namespace datagen {
namespace {

constexpr double kRoadBack = -1200, kRoadEnd = 10400;
constexpr double kPaint = 0.5;  // road markings lie just above the asphalt

// A flat rectangle facing up at height y.
void Flat(MqoObject& o, double x0, double z0, double x1, double z1, double y, int material) {
  o.Quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, {0, 1, 0}, material);
}

// A chequered band across the road between z0 and z1: two rows of squares.
void ChequeredLine(MqoObject& o, double z0, double z1, int black, int white) {
  Flat(o, 20, z0, 980, z1, kPaint, black);
  const double zm = (z0 + z1) / 2, size = 40;
  for (int col = 0; col < 24; ++col) {
    double x = 20 + col * size;
    bool firstRow = col % 2 == 0;
    Flat(o, x, firstRow ? z0 : zm, x + size, firstRow ? zm : z1, kPaint + 0.2, white);
  }
}

// A six-sided cone tree standing on the ground.
void Tree(MqoObject& o, double x, double z, double radius, double height, int leaves) {
  V3 tip{x, height, z};
  for (int i = 0; i < 6; ++i) {
    double a0 = kTwoPi * i / 6, a1 = kTwoPi * (i + 1) / 6;
    V3 p0{x + radius * Cos(a0), 0, z + radius * Sin(a0)};
    V3 p1{x + radius * Cos(a1), 0, z + radius * Sin(a1)};
    V3 outward{Cos((a0 + a1) / 2), 0.3, Sin((a0 + a1) / 2)};
    if (Dot(Cross(p1 - tip, p0 - tip), outward) > 0)
      o.Face3(o.Vertex(tip), o.Vertex(p1), o.Vertex(p0), leaves);
    else
      o.Face3(o.Vertex(tip), o.Vertex(p0), o.Vertex(p1), leaves);
  }
}

// A word painted on the road, centred across it, its letters upright for a driver heading +Z
// (their tops toward +Z) with the baseline at z = baseZ. Each stroke is a flat strip whose
// square ends overlap at the joints.
void RoadWord(MqoObject& o, const std::string& word, double baseZ, int material) {
  TextStyle style{120, 11, 0.0, 1.4};
  const double left = 500 - TextWidth(word, style) / 2;
  for (const auto& line : TextStrokes(word, left, 0, style)) {
    for (size_t i = 1; i < line.size(); ++i) {
      // Glyph y grows downwards: it runs toward -Z on the road.
      V3 a{line[i - 1].x, kPaint, baseZ + style.height - line[i - 1].y};
      V3 b{line[i].x, kPaint, baseZ + style.height - line[i].y};
      V3 along = b - a;
      double length = std::sqrt(Dot(along, along));
      if (length <= 0) continue;
      V3 dir = along * (1.0 / length);
      V3 side{-dir.z * style.weight, 0, dir.x * style.weight};
      V3 a0 = a - dir * style.weight, b0 = b + dir * style.weight;
      o.Quad(a0 - side, a0 + side, b0 + side, b0 - side, {0, 1, 0}, material);
    }
  }
}

}  // namespace

MqoModel BuildCourse() {
  MqoModel model;
  // Materials are drawn in this order: what lies on top (paint, kerbs, barriers, trees) first,
  // so that the asphalt and grass under it fail the depth test instead of being shaded twice.
  const int paint = model.Material({"paint_white", 0.95, 0.95, 0.95, 0.8, 0.6, 0.12, 0.1, 5});
  const int black = model.Material({"paint_black", 0.06, 0.06, 0.06, 0.8, 0.6, 0.0, 0.1, 5});
  const int kerbRed = model.Material({"kerb_red", 0.88, 0.12, 0.10, 0.8, 0.6, 0.08, 0.1, 5});
  const int kerbWhite = model.Material({"kerb_white", 0.95, 0.95, 0.95, 0.8, 0.6, 0.08, 0.1, 5});
  const int barrier = model.Material({"barrier", 0.55, 0.60, 0.70, 0.8, 0.55, 0.03, 0.3, 10});
  const int leaves = model.Material({"tree", 0.10, 0.40, 0.16, 0.8, 0.55, 0.02, 0.0, 5});
  const int asphalt = model.Material({"asphalt", 0.34, 0.35, 0.37, 0.8, 0.55, 0.04, 0.05, 5});
  const int band = model.Material({"asphalt_band", 0.48, 0.49, 0.51, 0.8, 0.55, 0.04, 0.05, 5});
  const int grassA = model.Material({"grass_light", 0.30, 0.60, 0.22, 0.8, 0.55, 0.02, 0.0, 5});
  const int grassB = model.Material({"grass_dark", 0.25, 0.52, 0.19, 0.8, 0.55, 0.02, 0.0, 5});
  const int grassFar = model.Material({"grass_far", 0.22, 0.45, 0.18, 0.8, 0.55, 0.02, 0.0, 5});

  MqoObject road;
  road.name = "road";
  // Asphalt in 200-unit cells, each ending in a lighter band: the bands stream past the car.
  for (double z = kRoadBack; z < kRoadEnd; z += 200) {
    Flat(road, 20, z, 980, z + 180, 0, asphalt);
    Flat(road, 20, z + 180, 980, z + 200, 0, band);
  }
  // Edge lines, the dashed centre line, and the start and finish lines.
  Flat(road, 28, kRoadBack, 36, kRoadEnd, kPaint, paint);
  Flat(road, 964, kRoadBack, 972, kRoadEnd, kPaint, paint);
  for (double z = kRoadBack + 100; z < kRoadEnd - 100; z += 200)
    Flat(road, 494, z + 30, 506, z + 150, kPaint, paint);
  ChequeredLine(road, -30, 30, black, paint);
  ChequeredLine(road, 9970, 10030, black, paint);
  RoadWord(road, "START", -230, paint);
  RoadWord(road, "GOAL", 9770, paint);

  MqoObject sides;
  sides.name = "kerbs";
  // Kerbs in 100-unit red and white blocks, 3 high; barriers just outside them.
  for (double z = kRoadBack; z < kRoadEnd; z += 100) {
    int m = static_cast<long>((z - kRoadBack) / 100) % 2 == 0 ? kerbRed : kerbWhite;
    sides.Box({0, 0, z}, {20, 3, z + 100}, m, "y-x-z-z+");
    sides.Box({980, 0, z}, {1000, 3, z + 100}, m, "y-x+z-z+");
  }
  sides.Box({-30, 0, kRoadBack}, {-10, 40, kRoadEnd}, barrier, "y-");
  sides.Box({1010, 0, kRoadBack}, {1030, 40, kRoadEnd}, barrier, "y-");
  // Posts beside the start and finish lines, white with a red top.
  for (double z : {0.0, 10000.0})
    for (double x : {-75.0, 1045.0}) {
      sides.Box({x, 0, z - 15}, {x + 30, 170, z + 15}, kerbWhite, "y-");
      sides.Box({x - 3, 170, z - 18}, {x + 33, 220, z + 18}, kerbRed, "y-");
    }

  MqoObject land;
  land.name = "land";
  // Mown stripes near the road, plain far fields beyond, reaching past the far plane.
  for (int i = 0; i < 10; ++i) {
    int m = i % 2 == 0 ? grassA : grassB;
    Flat(land, -400.0 * (i + 1), -6000, -400.0 * i, 16000, 0, m);
    Flat(land, 1000 + 400.0 * i, -6000, 1000 + 400.0 * (i + 1), 16000, 0, m);
  }
  Flat(land, 0, -6000, 1000, kRoadBack, 0, grassA);
  Flat(land, 0, kRoadEnd, 1000, 16000, 0, grassA);
  Flat(land, -26000, -26000, -4000, 36000, 0, grassFar);
  Flat(land, 5000, -26000, 27000, 36000, 0, grassFar);
  Flat(land, -4000, -26000, 5000, -6000, 0, grassFar);
  Flat(land, -4000, 16000, 5000, 36000, 0, grassFar);

  // A row of trees along each side and a few behind the start area.
  Random random(0x7E5A);
  for (double z = -3000; z < 13000; z += 350) {
    for (double side : {-1.0, 1.0}) {
      double x = side < 0 ? -160 - random.Unit() * 260 : 1160 + random.Unit() * 260;
      double zz = z + random.Signed() * 120;
      Tree(land, x, zz, 45 + random.Unit() * 25, 160 + random.Unit() * 110, leaves);
    }
  }
  for (int i = 0; i < 12; ++i)
    Tree(land, 40 + random.Unit() * 920, -1700 - random.Unit() * 1800, 50 + random.Unit() * 25,
         170 + random.Unit() * 110, leaves);

  model.objects.push_back(road);
  model.objects.push_back(sides);
  model.objects.push_back(land);
  return model;
}

}  // namespace datagen
