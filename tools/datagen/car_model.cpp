// car_model.cpp -- the player's car: a low red racer with a white roof, nose along +X, about
// 410 units long and 190 wide, wheels resting on y = -100 (the game draws it at a tenth of that
// size, 10 units above the road, so it sits on the ground). Head and tail lights glow on their
// own so the car reads in the dark.
#include <vector>

#include "tools/datagen/det_math.h"
#include "tools/datagen/model_parts.h"

namespace datagen {
namespace {

// A cross-section of a lofted part: a chamfered rectangle in the y-z plane at position x.
struct Station {
  double x, halfWidth, bottom, top, chamfer;
};

// The eight corners of a station, going round it; edge e runs from corner e to corner e + 1:
// 0 right side, 1 upper right chamfer, 2 top, 3 upper left chamfer, 4 left side,
// 5 lower left chamfer, 6 bottom, 7 lower right chamfer.
std::vector<V3> Ring(const Station& s) {
  double w = s.halfWidth, c = s.chamfer;
  return {{s.x, s.bottom + c, w},      {s.x, s.top - c, w},     {s.x, s.top, w - c},
          {s.x, s.top, -w + c},        {s.x, s.top - c, -w},    {s.x, s.bottom + c, -w},
          {s.x, s.bottom, -w + c},     {s.x, s.bottom, w - c}};
}

// Joins the stations with quads (materialOf(segment, edge) picks each one's material) and
// closes both ends.
template <typename MaterialOf>
void Loft(MqoObject& o, const std::vector<Station>& stations, MaterialOf materialOf, int capMaterial) {
  for (size_t s = 0; s + 1 < stations.size(); ++s) {
    std::vector<V3> a = Ring(stations[s]), b = Ring(stations[s + 1]);
    double midY = (stations[s].bottom + stations[s].top) / 2;
    for (int e = 0; e < 8; ++e) {
      int n = (e + 1) % 8;
      V3 mid = (a[e] + a[n]) * 0.5;
      V3 outward{0, mid.y - midY, mid.z};
      o.Quad(a[e], a[n], b[n], b[e], outward, materialOf(static_cast<int>(s), e));
    }
  }
  o.Fan(Ring(stations.front()), {-1, 0, 0}, capMaterial);
  o.Fan(Ring(stations.back()), {1, 0, 0}, capMaterial);
}

// A wheel: an octagonal tyre with its axle along z, the hub cap on the outer side.
void Wheel(MqoObject& o, double x, double zInner, double zOuter, int tyre, int rim) {
  // The octagon rests on a flat side, whose distance from the axle is r cos 22.5 degrees.
  const double r = 34, y = -100 + r * Cos(kPi / 8);
  const double outwardZ = zOuter > zInner ? 1 : -1;
  std::vector<V3> inner, outer, cap;
  for (int i = 0; i < 8; ++i) {
    double a = kTwoPi * (i + 0.5) / 8;
    double cy = y + r * Cos(a), cx = x + r * Sin(a);
    inner.push_back({cx, cy, zInner});
    outer.push_back({cx, cy, zOuter});
    cap.push_back({x + 0.6 * r * Sin(a), y + 0.6 * r * Cos(a), zOuter + outwardZ * 0.5});
  }
  for (int i = 0; i < 8; ++i) {
    int n = (i + 1) % 8;
    V3 mid = (inner[i] + inner[n]) * 0.5;
    o.Quad(inner[i], inner[n], outer[n], outer[i], {mid.x - x, mid.y - y, 0}, tyre);
  }
  o.Fan(inner, {0, 0, -outwardZ}, tyre);
  o.Fan(outer, {0, 0, outwardZ}, tyre);
  o.Fan(cap, {0, 0, outwardZ}, rim);
}

}  // namespace

MqoModel BuildCar() {
  MqoModel model;
  const int body = model.Material({"body_red", 0.86, 0.08, 0.06, 0.8, 0.5, 0.06, 0.6, 30});
  const int roof = model.Material({"roof_white", 0.95, 0.95, 0.95, 0.8, 0.5, 0.06, 0.6, 30});
  const int glass = model.Material({"glass", 0.10, 0.13, 0.20, 0.8, 0.4, 0.02, 0.9, 50});
  const int tyre = model.Material({"tyre", 0.07, 0.07, 0.07, 0.8, 0.5, 0.0, 0.1, 5});
  const int rim = model.Material({"rim", 0.78, 0.78, 0.82, 0.8, 0.5, 0.05, 0.7, 20});
  const int dark = model.Material({"wing", 0.13, 0.13, 0.15, 0.8, 0.5, 0.02, 0.4, 15});
  const int headlight = model.Material({"headlight", 1.0, 0.96, 0.78, 0.5, 0.5, 1.0, 0.5, 20});
  const int taillight = model.Material({"taillight", 1.0, 0.12, 0.06, 0.5, 0.5, 0.9, 0.5, 20});

  MqoObject car;
  car.name = "car";
  car.smooth = true;
  car.facet = 35.0;  // rounded along the chamfers, sharp at the corners

  // The hull, from the tail to the low nose.
  Loft(car,
       {{-200, 78, -74, -32, 12},
        {-175, 86, -76, -24, 16},
        {110, 86, -76, -30, 16},
        {165, 80, -74, -46, 12},
        {205, 64, -72, -62, 6}},
       [&](int, int) { return body; }, body);

  // The cabin: rear window, roof with side windows, windscreen.
  Loft(car,
       {{-125, 64, -34, -18, 10},
        {-95, 62, -34, 22, 14},
        {15, 58, -34, 28, 14},
        {80, 70, -42, -30, 8}},
       [&](int segment, int edge) {
         bool topEdge = edge == 1 || edge == 2 || edge == 3;
         bool sideEdge = edge == 0 || edge == 4;
         if (segment == 0) return topEdge ? glass : body;
         if (segment == 1) return sideEdge ? glass : (topEdge ? roof : body);
         return topEdge ? glass : body;
       },
       body);

  for (double x : {-125.0, 130.0}) {
    Wheel(car, x, 62, 98, tyre, rim);
    Wheel(car, x, -62, -98, tyre, rim);
  }

  // Rear wing on two struts, with red end plates.
  car.Box({-202, 4, -90}, {-150, 12, 90}, dark);
  car.Box({-182, -26, 38}, {-172, 4, 48}, dark, "y-y+");
  car.Box({-182, -26, -48}, {-172, 4, -38}, dark, "y-y+");
  car.Box({-206, -12, 90}, {-146, 20, 94}, body);
  car.Box({-206, -12, -94}, {-146, 20, -90}, body);

  // Lights: they stand a little proud of the body so they are never buried in it.
  car.Box({184, -70, 28}, {203, -58, 56}, headlight);
  car.Box({184, -70, -56}, {203, -58, -28}, headlight);
  car.Box({-204, -50, 44}, {-196, -38, 76}, taillight);
  car.Box({-204, -50, -76}, {-196, -38, -44}, taillight);

  model.objects.push_back(car);
  return model;
}

}  // namespace datagen
