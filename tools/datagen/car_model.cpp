// car_model.cpp -- the player's car: a low red racer with a white roof, white stripes and a
// white wing, nose along +X, 480 units long and 244 wide, wheels resting on y = -100 (the game
// draws it at a tenth of that size, 10 units above the road, so it sits on the ground and about
// fills the ball-touch sphere of radius 20 round its middle). Its paint, glass and lights glow
// on their own so that it reads against the road in the dark.
#include <vector>

#include "tools/datagen/det_math.h"
#include "tools/datagen/model_parts.h"

namespace datagen {
namespace {

// A cross-section of a lofted part: a chamfered rectangle in the y-z plane at position x,
// centred on z = centre.
struct Station {
  double x, halfWidth, bottom, top, chamfer, centre = 0;
};

// The eight corners of a station, going round it; edge e runs from corner e to corner e + 1:
// 0 right side, 1 upper right chamfer, 2 top, 3 upper left chamfer, 4 left side,
// 5 lower left chamfer, 6 bottom, 7 lower right chamfer.
std::vector<V3> Ring(const Station& s) {
  double w = s.halfWidth, c = s.chamfer, z = s.centre;
  return {{s.x, s.bottom + c, z + w},  {s.x, s.top - c, z + w},  {s.x, s.top, z + w - c},
          {s.x, s.top, z - w + c},     {s.x, s.top - c, z - w},  {s.x, s.bottom + c, z - w},
          {s.x, s.bottom, z - w + c},  {s.x, s.bottom, z + w - c}};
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
      V3 outward{0, mid.y - midY, mid.z - stations[s].centre};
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
  // The chase camera looks down on the car from high above, so its top must stand out from the
  // road at every time of day: a red body and white roof and stripes that glow a little on
  // their own (the road goes nearly black at night), light glass, a white wing.
  const int body = model.Material({"body_red", 0.86, 0.08, 0.06, 0.8, 0.5, 0.45, 0.6, 30});
  const int white = model.Material({"livery_white", 0.95, 0.95, 0.95, 0.8, 0.5, 0.5, 0.6, 30});
  const int glass = model.Material({"glass", 0.30, 0.40, 0.55, 0.8, 0.4, 0.5, 0.9, 50});
  const int tyre = model.Material({"tyre", 0.07, 0.07, 0.07, 0.8, 0.5, 0.0, 0.1, 5});
  const int rim = model.Material({"rim", 0.78, 0.78, 0.82, 0.8, 0.5, 0.05, 0.7, 20});
  const int dark = model.Material({"strut", 0.13, 0.13, 0.15, 0.8, 0.5, 0.02, 0.4, 15});
  const int headlight = model.Material({"headlight", 1.0, 0.96, 0.78, 0.5, 0.5, 1.0, 0.5, 20});
  const int taillight = model.Material({"taillight", 1.0, 0.12, 0.06, 0.5, 0.5, 0.9, 0.5, 20});

  MqoObject car;
  car.name = "car";
  car.smooth = true;
  car.facet = 35.0;  // rounded along the chamfers, sharp at the corners

  // The hull, from the tail to the low nose.
  const std::vector<Station> hull = {{-236, 104, -74, -30, 14},
                                     {-205, 116, -76, -22, 18},
                                     {130, 116, -76, -28, 18},
                                     {195, 106, -74, -44, 14},
                                     {238, 84, -72, -60, 8}};
  Loft(car, hull, [&](int, int) { return body; }, body);

  // Two white stripes down the middle, a hair above the hull's top.
  for (double centre : {-26.0, 26.0}) {
    std::vector<Station> stripe;
    for (const Station& s : hull) stripe.push_back({s.x, 16, s.top - 1, s.top + 0.6, 0.3, centre});
    Loft(car, stripe, [&](int, int) { return white; }, white);
  }

  // The cabin: rear window, white roof with side windows, windscreen.
  Loft(car,
       {{-150, 82, -34, -18, 12},
        {-112, 80, -34, 24, 16},
        {15, 76, -34, 30, 16},
        {92, 90, -42, -30, 10}},
       [&](int segment, int edge) {
         bool topEdge = edge == 1 || edge == 2 || edge == 3;
         bool sideEdge = edge == 0 || edge == 4;
         if (segment == 0) return topEdge ? glass : body;
         if (segment == 1) return sideEdge ? glass : (topEdge ? white : body);
         return topEdge ? glass : body;
       },
       body);

  for (double x : {-150.0, 152.0}) {
    Wheel(car, x, 82, 122, tyre, rim);
    Wheel(car, x, -82, -122, tyre, rim);
  }

  // Rear wing on two struts, with red end plates.
  car.Box({-238, 4, -114}, {-180, 12, 114}, white);
  car.Box({-216, -26, 44}, {-206, 4, 54}, dark, "y-y+");
  car.Box({-216, -26, -54}, {-206, 4, -44}, dark, "y-y+");
  car.Box({-240, -12, 114}, {-176, 20, 119}, body);
  car.Box({-240, -12, -119}, {-176, 20, -114}, body);

  // Lights: they stand a little proud of the body so they are never buried in it.
  car.Box({212, -70, 32}, {240, -56, 64}, headlight);
  car.Box({212, -70, -64}, {240, -56, -32}, headlight);
  car.Box({-240, -50, 52}, {-230, -36, 92}, taillight);
  car.Box({-240, -50, -92}, {-230, -36, -52}, taillight);

  model.objects.push_back(car);
  return model;
}

}  // namespace datagen
