// model_files_test.cpp -- the generated MQO models: well-formed chunks, counts that match,
// sizes and placements the game draws them with, faces turned the Metasequoia way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"
#include "tools/datagen/mesh.h"

namespace {

using datagen::V3;

struct Face {
  std::vector<int> corners;
  int material;
};
struct Object {
  std::string name;
  std::vector<V3> vertices;
  std::vector<Face> faces;
};
// A material's colour and the share of it that glows with no light.
struct Paint {
  double r = 0, g = 0, b = 0, emi = 0;
  double Glow() const { return emi * std::max({r, g, b}); }
  bool Light() const { return std::min({r, g, b}) >= 0.8; }
};
struct Model {
  std::string header;
  std::vector<std::string> materials;
  std::vector<Paint> paints;  // one per material
  std::vector<Object> objects;
  bool endsWithEof = false;
};

// A deliberately strict reader of the subset the generator writes: any surprise fails the test.
Model Parse(const std::string& text) {
  Model m;
  std::istringstream in(text);
  std::string line;
  auto next = [&]() {
    bool ok = static_cast<bool>(std::getline(in, line));
    if (ok && !line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of('\t');
    line = start == std::string::npos ? "" : line.substr(start);
    return ok;
  };
  next();
  m.header = line;
  next();
  m.header += "|" + line;
  while (next()) {
    if (line.rfind("Material ", 0) == 0) {
      int count = std::stoi(line.substr(9));
      for (int i = 0; i < count && next(); ++i) {
        m.materials.push_back(line.substr(1, line.find('"', 1) - 1));
        Paint p;
        size_t col = line.find("col("), emi = line.find("emi(");
        EXPECT_NE(col, std::string::npos) << line;
        EXPECT_NE(emi, std::string::npos) << line;
        std::istringstream(line.substr(col + 4)) >> p.r >> p.g >> p.b;
        std::istringstream(line.substr(emi + 4)) >> p.emi;
        m.paints.push_back(p);
      }
      next();
      EXPECT_EQ(line, "}") << "material count matches its lines";
    } else if (line.rfind("Object ", 0) == 0) {
      Object o;
      o.name = line.substr(8, line.find('"', 8) - 8);
      while (next() && line != "}") {
        if (line.rfind("vertex ", 0) == 0) {
          int count = std::stoi(line.substr(7));
          for (int i = 0; i < count && next(); ++i) {
            std::istringstream v(line);
            V3 p;
            v >> p.x >> p.y >> p.z;
            EXPECT_TRUE(static_cast<bool>(v)) << line;
            o.vertices.push_back(p);
          }
          next();
          EXPECT_EQ(line, "}") << o.name << ": vertex count matches its lines";
        } else if (line.rfind("face ", 0) == 0) {
          int count = std::stoi(line.substr(5));
          for (int i = 0; i < count && next(); ++i) {
            Face f;
            int corners = std::stoi(line);
            size_t v = line.find("V("), mat = line.find("M(");
            EXPECT_NE(v, std::string::npos);
            EXPECT_NE(mat, std::string::npos);
            std::istringstream idx(line.substr(v + 2, line.find(')', v) - v - 2));
            int k;
            while (idx >> k) f.corners.push_back(k);
            EXPECT_EQ(static_cast<int>(f.corners.size()), corners) << line;
            f.material = std::stoi(line.substr(mat + 2));
            o.faces.push_back(f);
          }
          next();
          EXPECT_EQ(line, "}") << o.name << ": face count matches its lines";
        }
      }
      m.objects.push_back(o);
    } else if (line == "Eof") {
      m.endsWithEof = true;
    }
  }
  return m;
}

Model Load(const std::string& name) {
  std::vector<uint8_t> bytes = datagen_test::ReadBytes(datagen_test::GeneratedDir() + "/" + name);
  return Parse(std::string(bytes.begin(), bytes.end()));
}

struct Bounds {
  V3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
  void Add(V3 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
};

Bounds BoundsOf(const Model& m, int material = -1) {
  Bounds b;
  for (const Object& o : m.objects)
    for (const Face& f : o.faces)
      if (material < 0 || f.material == material)
        for (int c : f.corners) b.Add(o.vertices[c]);
  return b;
}

int Triangles(const Model& m) {
  int n = 0;
  for (const Object& o : m.objects)
    for (const Face& f : o.faces) n += static_cast<int>(f.corners.size()) - 2;
  return n;
}

int MaterialIndex(const Model& m, const std::string& name) {
  for (size_t i = 0; i < m.materials.size(); ++i)
    if (m.materials[i] == name) return static_cast<int>(i);
  return -1;
}

// The file's face normal by the right-hand rule over its listed corners.
V3 FileNormal(const Object& o, const Face& f) {
  V3 a = o.vertices[f.corners[0]], b = o.vertices[f.corners[1]], c = o.vertices[f.corners[2]];
  return datagen::Cross(b - a, c - a);
}

// Signed volume by the file's corner order; Metasequoia lists corners clockwise seen from the
// front, so a closed solid written its way comes out negative.
double SignedVolume(const Object& o) {
  double v = 0;
  for (const Face& f : o.faces)
    for (size_t i = 1; i + 1 < f.corners.size(); ++i)
      v += datagen::Dot(o.vertices[f.corners[0]],
                        datagen::Cross(o.vertices[f.corners[i]], o.vertices[f.corners[i + 1]])) / 6.0;
  return v;
}

TEST(ModelFiles, AreWellFormedWithCountsAndIndicesInRange) {
  for (const std::string& name : datagen_test::CatalogueModels()) {
    SCOPED_TRACE(name);
    Model m = Load(name);
    EXPECT_EQ(m.header, "Metasequoia Document|Format Text Ver 1.0");
    EXPECT_TRUE(m.endsWithEof);
    ASSERT_FALSE(m.materials.empty());
    ASSERT_FALSE(m.objects.empty());
    for (const Object& o : m.objects) {
      EXPECT_FALSE(o.vertices.empty()) << o.name;
      EXPECT_FALSE(o.faces.empty()) << o.name;
      for (const Face& f : o.faces) {
        ASSERT_TRUE(f.corners.size() == 3 || f.corners.size() == 4) << "format 1.0 has at most 4";
        for (int c : f.corners) ASSERT_TRUE(c >= 0 && c < static_cast<int>(o.vertices.size()));
        ASSERT_TRUE(f.material >= 0 && f.material < static_cast<int>(m.materials.size()));
        // No degenerate faces: every face has an area and so a normal.
        V3 n = FileNormal(o, f);
        ASSERT_GT(datagen::Dot(n, n), 1e-12);
      }
    }
  }
}

TEST(ModelFiles, BallIsASphereOfDiameterOneInSeveralColours) {
  Model m = Load("eneball.mqo");
  Bounds b = BoundsOf(m);
  for (double lo : {b.lo.x, b.lo.y, b.lo.z}) EXPECT_NEAR(lo, -0.5, 0.02);
  for (double hi : {b.hi.x, b.hi.y, b.hi.z}) EXPECT_NEAR(hi, 0.5, 0.02);
  EXPECT_LE(Triangles(m), 300) << "drawn 200 times a frame";
  EXPECT_GE(Triangles(m), 60) << "round enough to look like a ball";
  // Spin about Y shows only if the colour changes going round the equator.
  std::map<int, int> around;
  for (const Object& o : m.objects)
    for (const Face& f : o.faces) around[f.material]++;
  EXPECT_GE(around.size(), 3u);
  ASSERT_EQ(m.objects.size(), 1u);
  const double sphere = 4.0 / 3.0 * 3.14159265358979 * 0.125;
  EXPECT_LT(SignedVolume(m.objects[0]), -0.85 * sphere) << "closed and turned the Metasequoia way";
  EXPECT_GT(SignedVolume(m.objects[0]), -1.0 * sphere);
}

// The model seen straight from above, as the chase camera nearly sees it: the material of the
// highest face over each point of a grid `step` units apart, -1 where nothing is.
struct TopView {
  double x0, z0, step;
  int columns, rows;
  std::vector<int> material;  // row by row along z, columns along x
  int At(int column, int row) const { return material[static_cast<size_t>(row) * columns + column]; }
};

TopView LookFromAbove(const Model& m, double step) {
  Bounds b = BoundsOf(m);
  TopView view{b.lo.x, b.lo.z, step, static_cast<int>((b.hi.x - b.lo.x) / step) + 1,
               static_cast<int>((b.hi.z - b.lo.z) / step) + 1, {}};
  view.material.assign(static_cast<size_t>(view.columns) * view.rows, -1);
  std::vector<double> height(view.material.size(), -1e30);
  for (const Object& o : m.objects)
    for (const Face& f : o.faces)
      for (size_t t = 1; t + 1 < f.corners.size(); ++t) {
        V3 a = o.vertices[f.corners[0]], p = o.vertices[f.corners[t]], q = o.vertices[f.corners[t + 1]];
        double area = (p.x - a.x) * (q.z - a.z) - (q.x - a.x) * (p.z - a.z);
        if (std::fabs(area) < 1e-9) continue;  // an upright face: seen edge-on
        for (int row = 0; row < view.rows; ++row)
          for (int column = 0; column < view.columns; ++column) {
            double x = view.x0 + column * step, z = view.z0 + row * step;
            double u = ((x - a.x) * (q.z - a.z) - (q.x - a.x) * (z - a.z)) / area;
            double v = ((p.x - a.x) * (z - a.z) - (x - a.x) * (p.z - a.z)) / area;
            if (u < 0 || v < 0 || u + v > 1) continue;
            double y = a.y + u * (p.y - a.y) + v * (q.y - a.y);
            size_t i = static_cast<size_t>(row) * view.columns + column;
            if (y > height[i]) height[i] = y, view.material[i] = f.material;
          }
      }
  return view;
}

TEST(ModelFiles, CarPointsAlongXAndStandsOnItsWheels) {
  Model m = Load("car.mqo");
  Bounds b = BoundsOf(m);
  // At scale 0.1 the game's ball touch is a sphere of radius 20 round the car's middle: the car
  // spans it, and at most 48 units long it does not reach far past it.
  EXPECT_GE(b.hi.x - b.lo.x, 440);
  EXPECT_LE(b.hi.x - b.lo.x, 480);
  EXPECT_NEAR(b.lo.x, -b.hi.x, 10) << "centred on the reference point";
  EXPECT_NEAR(b.lo.y, -100, 0.01) << "wheels on the ground at ride height 10";
  EXPECT_LT(b.hi.y, 60);
  EXPECT_GE(b.hi.z - b.lo.z, 200);
  EXPECT_LE(b.hi.z - b.lo.z, 250);
  EXPECT_NEAR(b.lo.z, -b.hi.z, 1.0) << "symmetric across";
  // The nose is +X: the headlights lie at the front end and the tail lights at the back.
  Bounds head = BoundsOf(m, MaterialIndex(m, "headlight"));
  Bounds tail = BoundsOf(m, MaterialIndex(m, "taillight"));
  EXPECT_GT(head.lo.x, 0.8 * b.hi.x);
  EXPECT_LT(tail.hi.x, 0.8 * b.lo.x);
  EXPECT_LE(Triangles(m), 1000);
  for (const Object& o : m.objects) EXPECT_LT(SignedVolume(o), 0) << o.name;
}

TEST(ModelFiles, CarReadsFromAboveByDayAndByNight) {
  Model m = Load("car.mqo");
  ASSERT_EQ(m.paints.size(), m.materials.size());
  // The lights glow at full strength.
  for (const char* name : {"headlight", "taillight"}) {
    int i = MaterialIndex(m, name);
    ASSERT_GE(i, 0) << name;
    EXPECT_GE(m.paints[i].emi, 0.9) << name;
  }
  // What the chase camera sees of the car: nearly all of it glows enough to stand out from a
  // black road with no light but the headlight's (a quarter of full brightness), and a good
  // part of it is light livery that stands out from the orange evening road as well as the red.
  TopView view = LookFromAbove(m, 4.0);
  int seen = 0, glowing = 0, light = 0;
  for (int material : view.material) {
    if (material < 0) continue;
    ++seen;
    if (m.paints[material].Glow() >= 0.25) ++glowing;
    if (m.paints[material].Light()) ++light;
  }
  ASSERT_GT(seen, 0);
  EXPECT_GE(glowing, 0.9 * seen);
  EXPECT_GE(light, 0.25 * seen);
  EXPECT_LE(light, 0.6 * seen) << "still a red car";
  // It fills its outline from above: along the middle, one run from the tail to the nose.
  int middle = view.rows / 2, first = -1, last = -1, covered = 0;
  for (int column = 0; column < view.columns; ++column) {
    if (view.At(column, middle) < 0) continue;
    if (first < 0) first = column;
    last = column;
    ++covered;
  }
  EXPECT_EQ(covered, last - first + 1) << "a gap between the parts";
  EXPECT_GE(covered, 0.95 * view.columns);
}

TEST(ModelFiles, CourseCoversTheRaceAreaWithItsLinesAndKerbs) {
  Model m = Load("stage2.mqo");
  EXPECT_LE(Triangles(m), 6000) << "software GL draws it every frame";
  // The road: from x = 0 to 1000, from behind the crash line at z = -1100 to past the finish.
  Bounds road;
  for (const char* name : {"asphalt", "asphalt_band"}) {
    Bounds part = BoundsOf(m, MaterialIndex(m, name));
    road.Add(part.lo);
    road.Add(part.hi);
  }
  EXPECT_LE(road.lo.x, 20);
  EXPECT_GE(road.hi.x, 980);
  EXPECT_LT(road.lo.z, -1100);
  EXPECT_GT(road.hi.z, 10000);
  Bounds kerbs = BoundsOf(m, MaterialIndex(m, "kerb_red"));
  EXPECT_LE(kerbs.lo.x, 0);
  EXPECT_GE(kerbs.hi.x, 1000);
  // Chequered lines: black paint at the start (z = 0) and at the finish (z = 10000) only.
  int black = MaterialIndex(m, "paint_black");
  ASSERT_GE(black, 0);
  int atStart = 0, atFinish = 0, elsewhere = 0;
  for (const Object& o : m.objects)
    for (const Face& f : o.faces) {
      if (f.material != black) continue;
      double z = 0;
      for (int c : f.corners) z += o.vertices[c].z / f.corners.size();
      (std::fabs(z) < 40 ? atStart : std::fabs(z - 10000) < 40 ? atFinish : elsewhere)++;
    }
  EXPECT_GT(atStart, 0);
  EXPECT_GT(atFinish, 0);
  EXPECT_EQ(elsewhere, 0);
  // Ground beyond the road for the title's orbit (radius 433 round (500, -500)) and horizon.
  Bounds all = BoundsOf(m);
  EXPECT_LT(all.lo.x, -5000);
  EXPECT_GT(all.hi.x, 6000);
  EXPECT_LT(all.lo.z, -5000);
  // Every flat ground face is written the Metasequoia way for a face seen from above.
  for (const Object& o : m.objects)
    for (const Face& f : o.faces) {
      V3 n = FileNormal(o, f);
      bool flat = std::fabs(n.x) < 1e-9 && std::fabs(n.z) < 1e-9;
      bool onGround = o.vertices[f.corners[0]].y <= 1.0;
      if (flat && onGround) {
        ASSERT_LT(n.y, 0) << o.name << " face turned upside down";
      }
    }
}

TEST(MqoWriter, ReversesCornersAndWritesEveryChunk) {
  datagen::MqoModel model;
  int red = model.Material({"red", 1, 0, 0});
  datagen::MqoObject o;
  o.name = "quad";
  int a = o.Vertex({0, 0, 0}), b = o.Vertex({1, 0, 0}), c = o.Vertex({1, 0, 1}), d = o.Vertex({0, 0, 1});
  o.Face4(a, b, c, d, red);
  model.objects.push_back(o);
  Model parsed = Parse(datagen::WriteMqo(model));
  ASSERT_EQ(parsed.objects.size(), 1u);
  ASSERT_EQ(parsed.objects[0].faces.size(), 1u);
  EXPECT_EQ(parsed.objects[0].faces[0].corners, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(parsed.materials, (std::vector<std::string>{"red"}));
  EXPECT_TRUE(parsed.endsWithEof);
}

TEST(MqoObject, QuadAndFanFaceTheWayAsked) {
  datagen::MqoObject o;
  o.Quad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, 0);
  o.Quad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, -1, 0}, 0);
  o.Fan({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {1, 0, 0}, 0);
  for (size_t i = 0; i < o.faces.size(); ++i) {
    const auto& f = o.faces[i];
    V3 n = datagen::Cross(o.vertices[f.corners[1]] - o.vertices[f.corners[0]],
                          o.vertices[f.corners[2]] - o.vertices[f.corners[0]]);
    V3 want = i == 0 ? V3{0, 1, 0} : i == 1 ? V3{0, -1, 0} : V3{1, 0, 0};
    EXPECT_GT(datagen::Dot(n, want), 0) << "face " << i;
  }
  EXPECT_EQ(o.faces.size(), 6u);
  EXPECT_EQ(o.TriangleCount(), 8);
}

}  // namespace
