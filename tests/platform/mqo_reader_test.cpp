// The model reader on real MQO files from outside, on small hand-written models, and on damaged
// input that must load what it can or fail, never crash or run away.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/readers/mqo_mesh.h"
#include "platform/readers/mqo_reader.h"
#include "fixtures.h"

namespace {

const std::string kFixtures = FixturesDir() + "/mqo/";

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int Triangles(const MqoModel& m) { return static_cast<int>(m.indices.size() / 3); }

// Every index names a vertex, every number is finite, every batch lies inside the indices.
void ExpectWellFormed(const MqoModel& m) {
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (const MqoVertex& v : m.vertices) {
    for (float f : v.position) ASSERT_TRUE(std::isfinite(f));
    for (float f : v.normal) ASSERT_TRUE(std::isfinite(f));
    for (float f : v.uv) ASSERT_TRUE(std::isfinite(f));
    for (float f : v.color) ASSERT_TRUE(f >= 0.0f && f <= 1.0f);
  }
  size_t covered = 0;
  for (const MqoBatch& b : m.batches) {
    ASSERT_GE(b.material, 0);
    ASSERT_LT(static_cast<size_t>(b.material), m.materials.size());
    ASSERT_LE(size_t{b.firstIndex} + b.indexCount, m.indices.size());
    covered += b.indexCount;
  }
  EXPECT_EQ(covered, m.indices.size());
  ASSERT_EQ(m.materials.size(), static_cast<size_t>(m.fileMaterialCount) + 1);
}

// ---- Real files -------------------------------------------------------------------------------

struct FixtureCase {
  const char* file;
  int materials;
  int objects;
  int triangles;  // drawn: visible objects only, mirrors included
  // One object checked by hand against the text: its index, faces and vertices.
  int object;
  int objectFaces;
  int objectVertices;
};

// Counts taken by hand from the files: the Material and Object headers, "face n" lines, and the
// sum of (corners - 2) over the face lines of the drawn objects.
const FixtureCase kFixtureCases[] = {
    {"autocsg_v11_vertexattr_includexml_ngon.mqo", 2, 12, 970, 4, 182, 120},
    {"large_figure_v10_23k_tris_noscene.mqo", 17, 17, 22961, 0, 2425, 1389},
    // obj1 is mirrored across x: its 29 quads draw 4 triangles each.
    {"medaka_v10_mirror_backimage.mqo", 1, 3, 116 + 200 + 200, 0, 29, 51},
    {"nutti_v11_materialex2.mqo", 1, 1, 12, 0, 6, 8},
    {"nutti_v11_vertexattr_weit.mqo", 0, 1, 12, 0, 6, 8},
    {"phoenix_v10_vertexcolor_16mat.mqo", 16, 2, 1328, 1, 80, 128},
    {"shrinkwrap_v11_codepage932_ngon.mqo", 4, 4, 758 + 212, 2, 196, 225},
    {"simplebone_v11_bvertex_includexml.mqo", 1, 1, 30, 0, 15, 22},
};

TEST(MqoReaderFixtures, EveryFixtureLoadsWithItsCounts) {
  SKIP_WITHOUT_FIXTURES();
  for (const FixtureCase& c : kFixtureCases) {
    SCOPED_TRACE(c.file);
    MqoModel m;
    ASSERT_TRUE(ReadMqoFile(kFixtures + c.file, m));
    EXPECT_FALSE(m.truncated);
    EXPECT_EQ(m.fileMaterialCount, c.materials);
    ASSERT_EQ(static_cast<int>(m.objects.size()), c.objects);
    EXPECT_EQ(Triangles(m), c.triangles);
    EXPECT_EQ(m.objects[c.object].faceCount, c.objectFaces);
    EXPECT_EQ(m.objects[c.object].vertexCount, c.objectVertices);
    int perObject = 0;
    for (const MqoObjectInfo& o : m.objects) perObject += o.triangleCount;
    EXPECT_EQ(perObject, c.triangles);
    ExpectWellFormed(m);
  }
}

TEST(MqoReaderFixtures, FixtureDetails) {
  SKIP_WITHOUT_FIXTURES();
  MqoModel m;
  // Hidden objects are read but draw nothing; the CSG parts of this file are all hidden.
  ASSERT_TRUE(ReadMqoFile(kFixtures + "autocsg_v11_vertexattr_includexml_ngon.mqo", m));
  EXPECT_TRUE(m.objects[0].visible);
  EXPECT_EQ(m.objects[0].triangleCount, 970);
  EXPECT_FALSE(m.objects[4].visible);
  EXPECT_EQ(m.objects[4].triangleCount, 0);

  // The Shift-JIS object name stays in its code page 932 bytes ("でかいほう").
  ASSERT_TRUE(ReadMqoFile(kFixtures + "shrinkwrap_v11_codepage932_ngon.mqo", m));
  EXPECT_EQ(m.objects[0].name, "\x82\xc5\x82\xa9\x82\xa2\x82\xd9\x82\xa4");
  EXPECT_FALSE(m.objects[1].visible);

  // Material attributes, the texture name, and vertex colours from COL (RGBA in the low bytes).
  ASSERT_TRUE(ReadMqoFile(kFixtures + "phoenix_v10_vertexcolor_16mat.mqo", m));
  const MqoMaterial& a = m.materials[0];
  EXPECT_EQ(a.name, "a");
  EXPECT_FLOAT_EQ(a.color[1], 0.667f);
  EXPECT_FLOAT_EQ(a.color[3], 0.4f);
  EXPECT_FLOAT_EQ(a.diffuse, 1.0f);
  EXPECT_FLOAT_EQ(a.ambient[0], 0.6f);
  EXPECT_FLOAT_EQ(a.emissive[2], 0.25f);
  EXPECT_FLOAT_EQ(a.power, 5.0f);
  const MqoMaterial& feather = m.materials[13];
  EXPECT_EQ(feather.texture, "hane.png");
  EXPECT_TRUE(feather.vertexColors);

  // The binary vertex block: its first vertex is (-100, 0, -100) as raw little-endian floats.
  ASSERT_TRUE(ReadMqoFile(kFixtures + "simplebone_v11_bvertex_includexml.mqo", m));
  bool found = false;
  for (const MqoVertex& v : m.vertices) {
    found |= v.position[0] == -100.0f && v.position[1] == 0.0f && v.position[2] == -100.0f;
  }
  EXPECT_TRUE(found);
}

// ---- Hand-written models ----------------------------------------------------------------------

const char kHeader[] = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";

// A cube of side 2 around the origin, faces written as Metasequoia does (clockwise from outside).
std::string Cube(const std::string& shading, bool uvs = true) {
  return std::string(kHeader) +
         "Material 1 {\n\t\"m\" col(1 0.5 0.25 1) dif(0.5) amb(0.25) emi(0.125) spc(0.75) "
         "power(12) tex(\"t.png\")\n}\n"
         "Object \"cube\" {\n\tvisible 15\n" + shading +
         "\tvertex 8 {\n"
         "\t\t-1 1 1\n\t\t-1 -1 1\n\t\t1 1 1\n\t\t1 -1 1\n"
         "\t\t1 1 -1\n\t\t1 -1 -1\n\t\t-1 1 -1\n\t\t-1 -1 -1\n\t}\n"
         "\tface 6 {\n"
         "\t\t4 V(0 2 3 1) M(0)" + std::string(uvs ? " UV(0 0 1 0 1 1 0 1)" : "") +
         "\n\t\t4 V(2 4 5 3) M(0)\n"
         "\t\t4 V(4 6 7 5) M(0)\n\t\t4 V(6 0 1 7) M(0)\n"
         "\t\t4 V(6 4 2 0) M(0)\n\t\t4 V(1 3 5 7) M(0)\n\t}\n}\nEof\n";
}

TEST(MqoReader, NormalsPointOutOfTheFrontAndSmoothByTheFacetAngle) {
  struct Case {
    const char* shading;
    size_t vertices;      // sharp corners keep a vertex per face, smooth ones share one
    float normalOffAxis;  // |component| of a normal away from its main axis
  };
  const Case cases[] = {
      {"\tshading 0\n\tfacet 180\n", 24, 0.0f},   // flat
      {"\tshading 1\n\tfacet 59.5\n", 24, 0.0f},  // 90 degree edges stay sharp
      {"\tshading 1\n\tfacet 100\n", 8, 0.57735f},  // smoothed: corner normals point diagonally
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shading);
    MqoModel m;
    ASSERT_TRUE(ParseMqo(Cube(c.shading, false), m));
    ExpectWellFormed(m);
    EXPECT_EQ(Triangles(m), 12);
    EXPECT_EQ(m.vertices.size(), c.vertices);
    for (const MqoVertex& v : m.vertices) {
      const float outward = v.normal[0] * v.position[0] + v.normal[1] * v.position[1] +
                            v.normal[2] * v.position[2];
      EXPECT_GT(outward, 0.5f) << "normal points into the cube";
      const float smallest = std::fmin(std::fabs(v.normal[0]),
                                       std::fmin(std::fabs(v.normal[1]), std::fabs(v.normal[2])));
      EXPECT_NEAR(smallest, c.normalOffAxis, 1e-4f);
    }
  }
}

TEST(MqoReader, MaterialValuesAndUvsArriveAsWritten) {
  MqoModel m;
  ASSERT_TRUE(ParseMqo(Cube("\tshading 0\n"), m));
  ASSERT_EQ(m.fileMaterialCount, 1);
  const MqoMaterial& mat = m.materials[0];
  EXPECT_EQ(mat.name, "m");
  EXPECT_FLOAT_EQ(mat.color[1], 0.5f);
  EXPECT_FLOAT_EQ(mat.diffuse, 0.5f);
  EXPECT_FLOAT_EQ(mat.ambient[2], 0.25f);
  EXPECT_FLOAT_EQ(mat.emissive[0], 0.125f);
  EXPECT_FLOAT_EQ(mat.specular[1], 0.75f);
  EXPECT_FLOAT_EQ(mat.power, 12.0f);
  EXPECT_EQ(mat.texture, "t.png");
  // The vertex colour is the material's col; the first face's corners carry their UVs.
  bool corner = false;
  for (const MqoVertex& v : m.vertices) {
    EXPECT_FLOAT_EQ(v.color[2], 0.25f);
    if (v.position[0] == 1 && v.position[1] == -1 && v.position[2] == 1 && v.normal[2] > 0.5f) {
      corner = true;
      EXPECT_FLOAT_EQ(v.uv[0], 1.0f);
      EXPECT_FLOAT_EQ(v.uv[1], 1.0f);
    }
  }
  EXPECT_TRUE(corner);
}

// One quad, with whatever face line and object attributes the case gives.
std::string Quad(const std::string& attributes, const std::string& faceLines,
                 const std::string& materials = "") {
  return std::string(kHeader) + materials + "Object \"q\" {\n" + attributes +
         "\tvertex 4 {\n\t\t1 0 0\n\t\t3 0 0\n\t\t3 0 2\n\t\t1 0 2\n\t}\n\tface 1 {\n" +
         faceLines + "\t}\n}\nEof\n";
}

TEST(MqoReader, FacesAndMirrorsTable) {
  const std::string twoMaterials =
      "Material 2 {\n\"a\" col(1 0 0 1)\n\"b\" vcol(1) col(1 1 1 1)\n}\n";
  struct Case {
    const char* name;
    std::string text;
    int triangles;
    int vertices;
    int batchMaterial;  // material of the only batch
  };
  const Case cases[] = {
      {"quad", Quad("", "\t\t4 V(0 1 2 3) M(0)\n", twoMaterials), 2, 4, 0},
      {"line is skipped", Quad("", "\t\t2 V(0 1)\n", twoMaterials), 0, 0, -1},
      {"vertex out of range drops the face", Quad("", "\t\t3 V(0 1 9)\n"), 0, 0, -1},
      {"negative vertex drops the face", Quad("", "\t\t3 V(0 -1 2)\n"), 0, 0, -1},
      {"no material uses the default", Quad("", "\t\t3 V(0 1 2)\n", twoMaterials), 1, 3, 2},
      {"material out of range uses the default", Quad("", "\t\t3 V(0 1 2) M(7)\n", twoMaterials),
       1, 3, 2},
      {"hidden object", Quad("\tvisible 0\n", "\t\t4 V(0 1 2 3)\n"), 0, 0, -1},
      {"mirror across x, separate", Quad("\tmirror 1\n\tmirror_axis 1\n", "\t\t4 V(0 1 2 3)\n"),
       4, 8, 0},
      {"mirror across x and z", Quad("\tmirror 1\n\tmirror_axis 5\n", "\t\t4 V(0 1 2 3)\n"), 8,
       16, 0},
      {"mirror across y of a flat quad lies on the plane", Quad("\tmirror 2\n\tmirror_axis 2\n",
       "\t\t4 V(0 1 2 3)\n"), 4, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MqoModel m;
    ASSERT_TRUE(ParseMqo(c.text, m));
    ExpectWellFormed(m);
    EXPECT_EQ(Triangles(m), c.triangles);
    EXPECT_EQ(static_cast<int>(m.vertices.size()), c.vertices);
    if (c.batchMaterial >= 0) {
      ASSERT_EQ(m.batches.size(), 1u);
      EXPECT_EQ(m.batches[0].material, c.batchMaterial);
    } else {
      EXPECT_TRUE(m.batches.empty());
    }
  }
}

TEST(MqoReader, MirrorCopiesLieOnTheOtherSideAndFaceOutwards) {
  MqoModel m;
  ASSERT_TRUE(ParseMqo(Quad("\tmirror 1\n\tmirror_axis 1\n", "\t\t4 V(0 1 2 3)\n"), m));
  int left = 0;
  for (const MqoVertex& v : m.vertices) {
    if (v.position[0] < 0.0f) ++left;
    // The quad's corners run clockwise seen from above, so it faces +Y; so must its mirror image.
    EXPECT_GT(v.normal[1], 0.99f);
  }
  EXPECT_EQ(left, 4);
}

TEST(MqoReader, JoinedMirrorSharesTheVerticesOnThePlane) {
  // A quad touching x = 0 with two corners: joined halves share those two.
  const std::string text = std::string(kHeader) +
                           "Object \"h\" {\n\tmirror 2\n\tmirror_axis 1\n\tshading 1\n\tfacet 90\n"
                           "\tvertex 4 {\n0 0 0\n1 0 0\n1 0 1\n0 0 1\n\t}\n"
                           "\tface 1 {\n4 V(0 1 2 3)\n\t}\n}\n";
  MqoModel m;
  ASSERT_TRUE(ParseMqo(text, m));
  EXPECT_EQ(Triangles(m), 4);
  EXPECT_EQ(m.vertices.size(), 6u);
}

TEST(MqoReader, VertexColoursReplaceTheMaterialColour) {
  // 4278190335 is 0xFF0000FF: red 255, green 0, blue 0, alpha 255 (red in the low byte).
  const std::string materials = "Material 1 {\n\"v\" vcol(1) col(0 1 0 0.5)\n}\n";
  MqoModel m;
  ASSERT_TRUE(ParseMqo(Quad("", "3 V(0 1 2) M(0) COL(4278190335 4278190335 16711935)\n",
                            materials), m));
  ASSERT_EQ(m.vertices.size(), 3u);
  int red = 0, pink = 0;
  for (const MqoVertex& v : m.vertices) {
    if (v.color[0] == 1.0f && v.color[1] == 0.0f && v.color[3] == 1.0f) ++red;
    if (v.color[0] == 1.0f && v.color[2] == 1.0f && v.color[3] == 0.0f) ++pink;
  }
  EXPECT_EQ(red, 2);
  EXPECT_EQ(pink, 1);

  // Without vcol(1) the COL values are ignored.
  ASSERT_TRUE(ParseMqo(Quad("", "3 V(0 1 2) M(0) COL(4278190335 4278190335 16711935)\n",
                            "Material 1 {\n\"v\" col(0 1 0 0.5)\n}\n"), m));
  for (const MqoVertex& v : m.vertices) {
    EXPECT_EQ(v.color[1], 1.0f);
    EXPECT_EQ(v.color[3], 0.5f);
  }
}

double Area(const std::vector<std::array<float, 3>>& p, const std::array<uint32_t, 3>& t) {
  const double ux = p[t[1]][0] - p[t[0]][0], uz = p[t[1]][2] - p[t[0]][2];
  const double vx = p[t[2]][0] - p[t[0]][0], vz = p[t[2]][2] - p[t[0]][2];
  return std::fabs(ux * vz - uz * vx) / 2.0;
}

TEST(MqoReader, ConcaveFacesAreCutWithoutSpillingOutside) {
  struct Case {
    const char* name;
    std::vector<std::array<float, 3>> points;
    double area;
  };
  const Case cases[] = {
      // An L of three unit squares; a fan from the first corner would cover the missing square.
      {"L", {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 1}, {1, 0, 1}, {1, 0, 0}}, 3.0},
      // The same L starting at its inner corner.
      {"L from the notch", {{1, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 1}}, 3.0},
      // An arrow head, concave at its back.
      {"arrow", {{0, 0, 0}, {2, 0, 1}, {0, 0, 2}, {1, 0, 1}}, 1.0},
      // A square with a corner on an edge (collinear corners).
      {"collinear", {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}}, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int reversed = 0; reversed < 2; ++reversed) {
      std::vector<std::array<float, 3>> points = c.points;
      if (reversed) std::reverse(points.begin(), points.end());
      std::vector<std::array<uint32_t, 3>> triangles;
      TriangulateFace(points, triangles);
      EXPECT_EQ(triangles.size(), points.size() - 2);
      double sum = 0.0;
      for (const auto& t : triangles) sum += Area(points, t);
      EXPECT_NEAR(sum, c.area, 1e-6);
    }
  }
}

// ---- Damaged input ----------------------------------------------------------------------------

// Loads a damaged text: it may fail, or give a well-formed model no bigger than the whole file's.
void ExpectClean(const std::string& text, int wholeTriangles) {
  MqoModel m;
  if (!ParseMqo(text, m)) return;
  ExpectWellFormed(m);
  EXPECT_LE(Triangles(m), wholeTriangles);
}

TEST(MqoReaderFixtures, FilesCutAtEveryChunkBoundaryLoadWhatCameBefore) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* file : {"medaka_v10_mirror_backimage.mqo", "simplebone_v11_bvertex_includexml.mqo",
                           "nutti_v11_materialex2.mqo", "phoenix_v10_vertexcolor_16mat.mqo"}) {
    SCOPED_TRACE(file);
    const std::string whole = ReadBytes(kFixtures + file);
    MqoModel full;
    ASSERT_TRUE(ParseMqo(whole, full));
    const int wholeTriangles = Triangles(full);
    int cuts = 0, truncated = 0;
    for (size_t at = 0; at < whole.size(); ++at) {
      // Cut just before every line that opens or closes a chunk, and right after it.
      if (whole[at] != '{' && whole[at] != '}') continue;
      for (size_t cut : {at, at + 1}) {
        MqoModel m;
        ASSERT_TRUE(ParseMqo(whole.substr(0, cut), m)) << "cut at " << cut;
        ExpectWellFormed(m);
        EXPECT_LE(Triangles(m), wholeTriangles);
        truncated += m.truncated;
        ++cuts;
      }
    }
    EXPECT_GT(cuts, 4);
    EXPECT_GT(truncated, 0) << "a cut inside a chunk is reported";
  }
  // A small file cut at every byte, headers included.
  const std::string small = ReadBytes(kFixtures + "nutti_v11_materialex2.mqo");
  for (size_t cut = 0; cut <= small.size(); ++cut) ExpectClean(small.substr(0, cut), 12);
}

TEST(MqoReader, DamagedTextsTable) {
  struct Case {
    const char* name;
    std::string text;
    bool loads;
    int triangles;  // when it loads
  };
  const std::string object = "Object \"o\" {\n";
  const std::string tri = "vertex 3 {\n0 0 0\n1 0 0\n0 0 1\n}\nface 1 {\n3 V(0 1 2)\n}\n";
  const Case cases[] = {
      {"empty", "", false, 0},
      {"not a model", "hello\nworld\n", false, 0},
      {"compressed", "Metasequoia Document\nFormat Compress Ver 1.0\n", false, 0},
      {"header only", "Metasequoia Document\n", true, 0},
      {"one triangle", std::string(kHeader) + object + tri + "}\n", true, 1},
      {"absurd counts", std::string(kHeader) + "Material 2147483647 {\n}\n" + object +
                            "vertex 99999999999 {\n0 0 0\n1 0 0\n0 0 1\n}\n"
                            "face -7 {\n3 V(0 1 2)\n99999999 V(0 1 2)\n}\n}\n",
       true, 1},
      {"missing closing braces", std::string(kHeader) + object +
                                     "vertex 3 {\n0 0 0\n1 0 0\n0 0 1\nface 1 {\n3 V(0 1 2)\n" +
                                     object + tri + "}\nEof\n",
       true, 2},
      {"unbalanced closing braces", std::string(kHeader) + "}\n}}\n" + object + tri + "}\n}\n",
       true, 1},
      {"unknown chunks nested", std::string(kHeader) + "Blob 3 {\n a {\n b { c }\n }\n}\n" +
                                    object + "weird 1 {\n{\n}\n}\n" + tri + "}\n",
       true, 1},
      {"numbers that are not", std::string(kHeader) + object +
                                   "vertex 3 {\nnan inf -inf\n1e999 0 0\n0 0 1\n}\n"
                                   "face 1 {\n3 V(0 1 2)\n}\n}\n",
       true, 1},
      {"face without V", std::string(kHeader) + object + tri.substr(0, tri.find("face")) +
                             "face 1 {\n3 M(0) UV(0 0)\n}\n}\n",
       true, 0},
      {"short V list", std::string(kHeader) + object + tri.substr(0, tri.find("face")) +
                           "face 1 {\n4 V(0 1 2)\n}\n}\n",
       true, 0},
      {"unclosed group and quote", std::string(kHeader) +
                                       "Material 1 {\n\"m col(1 1 1 1) tex(\"a.png\n}\n" + object +
                                       tri.substr(0, tri.find("face")) + "face 1 {\n3 V(0 1 2\n}\n}\n",
       true, 1},
      {"binary vertices longer than the file",
       std::string(kHeader) + object + "BVertex 3 {\nVector 1000000000 [99999999999]\n\x01\x02",
       true, 0},
      {"huge face", std::string(kHeader) + object + tri.substr(0, tri.find("face")) +
                        "face 1 {\n100000 V(0 1 2)\n}\n}\n",
       true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MqoModel m;
    ASSERT_EQ(ParseMqo(c.text, m), c.loads);
    if (!c.loads) continue;
    ExpectWellFormed(m);
    EXPECT_EQ(Triangles(m), c.triangles);
  }
}

TEST(MqoReaderFixtures, BinaryNoiseNeverBreaksTheReader) {
  SKIP_WITHOUT_FIXTURES();
  std::mt19937 random(1234);
  const std::string header = kHeader;
  const std::string body = ReadBytes(kFixtures + "nutti_v11_materialex2.mqo").substr(header.size() - 4);
  for (int round = 0; round < 300; ++round) {
    std::string text = header;
    const int length = 1 + static_cast<int>(random() % 3000);
    if (round % 2 == 0) {
      for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(random() & 0xFF));
    } else {
      // A real model with bytes flipped here and there.
      text += body;
      for (int i = 0; i < 20; ++i) text[header.size() + random() % body.size()] = static_cast<char>(random());
    }
    ExpectClean(text, 1 << 20);
  }
  MqoModel m;
  EXPECT_FALSE(ReadMqoFile(kFixtures + "no_such_model.mqo", m));
  EXPECT_FALSE(ReadMqoFile(kFixtures + "hane.png", m));
}

}  // namespace

// ---- Texture names ----------------------------------------------------------------------------

// A model's texture is looked up only in the model's own folder, by the name part of what the
// model says; nothing outside that folder and nothing but a regular file is ever handed on.
TEST(MqoReader, TexturesAreFoundOnlyBesideTheModelByTheirNamePart) {
  char pattern[] = "/tmp/tesvari-texture-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string top = pattern;
  const std::string models = top + "/models";
  ASSERT_EQ(::mkdir(models.c_str(), 0755), 0);
  for (const std::string& file : {models + "/wall.png", models + "/Sky.PNG", top + "/secret.png",
                                  top + "/outside.png"}) {
    std::ofstream(file) << "png";
  }
  ASSERT_EQ(::mkfifo((models + "/pipe.png").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((models + "/folder.png").c_str(), 0755), 0);
  const std::string model = models + "/car.mqo";

  struct Case {
    std::string name;
    std::string found;
  };
  const Case cases[] = {
      {"wall.png", models + "/wall.png"},
      {"WALL.png", models + "/wall.png"},             // any letter case
      {"sky.png", models + "/Sky.PNG"},
      {"C:\\Models\\Car\\wall.png", models + "/wall.png"},  // a Windows path: its name part
      {"/usr/share/pixmaps/wall.png", models + "/wall.png"},
      {"textures/wall.png", models + "/wall.png"},
      {"../secret.png", ""},  // the file beside the folder is never reached
      {"..\\outside.png", ""},
      {top + "/secret.png", ""},
      {"..", ""},
      {"", ""},
      {"pipe.png", ""},    // a FIFO would block the loader
      {"folder.png", ""},  // a folder is no image
      {"missing.png", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindModelTexture(model, c.name), c.found) << c.name;
  }
  std::filesystem::remove_all(top);
}
