// The real kit's models, camera, lights and shadow map, read back from the back buffer.
//
// Every model here is written by the test as MQO text into a scratch folder, so each expected
// colour follows from the light model by hand: colour = emissive + ambient x light ambient +
// diffuse x light diffuse x N.L (+ the specular highlight), all times the material's col.
#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/readers/mqo_reader.h"
#include "platform/real_kit.h"
#include "platform/render/frame_state.h"
#include "platform/render/render3d.h"
#include "fixtures.h"
#include "test_kit.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979;
constexpr double kTan30 = 0.57735026918962573;

struct Rgb {
  int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The back buffer as the kit reads it back (0xRRGGBBAA, y down). Read before drawing on.
struct Frame {
  RealKit* kit;
  Rgb at(int x, int y) const {
    const unsigned p = kit->ReadPixel(x, y);
    return Rgb{static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xFF),
               static_cast<int>((p >> 8) & 0xFF)};
  }
};

// ---- Models as MQO text -------------------------------------------------------------------------

struct Material {
  float r = 1, g = 1, b = 1, a = 1;
  float dif = 0, amb = 0, emi = 1, spc = 0, power = 5;
  std::string tex;
};

std::string MaterialChunk(const Material& m) {
  std::ostringstream s;
  s << "Material 1 {\n\t\"m\" col(" << m.r << " " << m.g << " " << m.b << " " << m.a << ") dif("
    << m.dif << ") amb(" << m.amb << ") emi(" << m.emi << ") spc(" << m.spc << ") power("
    << m.power << ")";
  if (!m.tex.empty()) s << " tex(\"" << m.tex << "\")";
  s << "\n}\n";
  return s.str();
}

// A box from lo to hi, corners clockwise seen from outside as Metasequoia writes them.
std::string Box(const Material& m, float x0, float y0, float z0, float x1, float y1, float z1) {
  std::ostringstream s;
  s << "Metasequoia Document\nFormat Text Ver 1.0\n" << MaterialChunk(m)
    << "Object \"box\" {\n\tshading 0\n\tvertex 8 {\n";
  const float v[8][3] = {{x0, y1, z1}, {x0, y0, z1}, {x1, y1, z1}, {x1, y0, z1},
                         {x1, y1, z0}, {x1, y0, z0}, {x0, y1, z0}, {x0, y0, z0}};
  for (const auto& p : v) s << "\t\t" << p[0] << " " << p[1] << " " << p[2] << "\n";
  s << "\t}\n\tface 6 {\n\t\t4 V(0 2 3 1) M(0)\n\t\t4 V(2 4 5 3) M(0)\n\t\t4 V(4 6 7 5) M(0)\n"
       "\t\t4 V(6 0 1 7) M(0)\n\t\t4 V(6 4 2 0) M(0)\n\t\t4 V(1 3 5 7) M(0)\n\t}\n}\nEof\n";
  return s.str();
}

// A flat square on y = 0 facing up, UV (0, 0) at its -x -z corner and (1, 1) at +x +z.
std::string Ground(const Material& m, float half) {
  std::ostringstream s;
  s << "Metasequoia Document\nFormat Text Ver 1.0\n" << MaterialChunk(m)
    << "Object \"ground\" {\n\tvertex 4 {\n\t\t" << -half << " 0 " << -half << "\n\t\t" << half
    << " 0 " << -half << "\n\t\t" << half << " 0 " << half << "\n\t\t" << -half << " 0 " << half
    << "\n\t}\n\tface 1 {\n\t\t4 V(0 1 2 3) M(0) UV(0 1 1 1 1 0 0 0)\n\t}\n}\nEof\n";
  return s.str();
}

// A square in the plane z = 0 facing -z.
std::string Card(const Material& m, float half) {
  std::ostringstream s;
  s << "Metasequoia Document\nFormat Text Ver 1.0\n" << MaterialChunk(m)
    << "Object \"card\" {\n\tvertex 4 {\n\t\t" << -half << " " << -half << " 0\n\t\t" << half
    << " " << -half << " 0\n\t\t" << half << " " << half << " 0\n\t\t" << -half << " " << half
    << " 0\n\t}\n\tface 1 {\n\t\t4 V(0 1 2 3) M(0)\n\t}\n}\nEof\n";
  return s.str();
}

// A smooth sphere of the given radius around the origin.
std::string Sphere(const Material& m, float radius) {
  const int rings = 24, segments = 48;
  std::ostringstream s;
  s << "Metasequoia Document\nFormat Text Ver 1.0\n" << MaterialChunk(m)
    << "Object \"sphere\" {\n\tshading 1\n\tfacet 80\n\tvertex " << 2 + (rings - 1) * segments
    << " {\n\t\t0 " << radius << " 0\n\t\t0 " << -radius << " 0\n";
  for (int i = 1; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      const double theta = kPi * i / rings, phi = 2 * kPi * j / segments;
      s << "\t\t" << radius * std::sin(theta) * std::cos(phi) << " " << radius * std::cos(theta)
        << " " << radius * std::sin(theta) * std::sin(phi) << "\n";
    }
  }
  auto at = [&](int i, int j) { return 2 + (i - 1) * segments + (j % segments); };
  s << "\t}\n\tface " << rings * segments << " {\n";
  for (int j = 0; j < segments; ++j) {
    s << "\t\t3 V(0 " << at(1, j) << " " << at(1, j + 1) << ") M(0)\n";
    s << "\t\t3 V(" << at(rings - 1, j) << " 1 " << at(rings - 1, j + 1) << ") M(0)\n";
    for (int i = 1; i + 1 < rings; ++i) {
      s << "\t\t4 V(" << at(i, j) << " " << at(i + 1, j) << " " << at(i + 1, j + 1) << " "
        << at(i, j + 1) << ") M(0)\n";
    }
  }
  s << "\t}\n}\nEof\n";
  return s.str();
}

// Four strips 200 wide side by side on y = 0 (x -400 to 400, z -200 to 200), facing up, one
// material each: red and green light alike (they differ only in colour), the grey one glows
// half as much, and blue lights like red again after it.
std::string Strips() {
  std::ostringstream text;
  text << "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 4 {\n"
       << "\t\"red\" col(1 0 0 1) dif(0) amb(0) emi(1) spc(0) power(5)\n"
       << "\t\"green\" col(0 1 0 1) dif(0) amb(0) emi(1) spc(0) power(5)\n"
       << "\t\"grey\" col(1 1 1 1) dif(0) amb(0) emi(0.5) spc(0) power(5)\n"
       << "\t\"blue\" col(0 0 1 1) dif(0) amb(0) emi(1) spc(0) power(5)\n}\n"
       << "Object \"strips\" {\n\tvertex 16 {\n";
  for (int strip = 0; strip < 4; ++strip) {
    const int x0 = -400 + strip * 200, x1 = x0 + 200;
    text << "\t\t" << x0 << " 0 -200\n\t\t" << x1 << " 0 -200\n\t\t" << x1 << " 0 200\n\t\t"
         << x0 << " 0 200\n";
  }
  text << "\t}\n\tface 4 {\n";
  for (int strip = 0; strip < 4; ++strip) {
    const int v = strip * 4;
    text << "\t\t4 V(" << v << " " << v + 1 << " " << v + 2 << " " << v + 3 << ") M(" << strip
         << ")\n";
  }
  text << "\t}\n}\nEof\n";
  return text.str();
}

// ---- The kit ------------------------------------------------------------------------------------

class Render3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tesvari3d_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    ASSERT_EQ(StartTestKit(kit), 0) << "no GL 3.3 context; run under xvfb-run";
    kit.ClearFrame();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  int Load(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return kit.LoadModel(path.string().c_str());
  }

  // Lights that leave only what a case sets: no spot light, the directional light off.
  void Darkness() {
    kit.SetDefaultLightEnabled(0);
    kit.SetDefaultLightAmbient(MakeColorF(0, 0, 0, 0));
    kit.SetDefaultLightDiffuse(MakeColorF(0, 0, 0, 0));
    kit.SetDefaultLightSpecular(MakeColorF(0, 0, 0, 0));
  }

  // A white ground 3000 wide that only the spot lights light; -1 if it did not load.
  int WhiteGroundInTheDark() {
    Material white;
    white.dif = 1.0f, white.emi = 0.0f;
    const int ground = Load("ground.mqo", Ground(white, 3000));
    Darkness();
    return ground;
  }

  // A camera straight above the origin at height h: +X to the right, +Z up the screen.
  void LookDownFrom(float h) { kit.SetCameraLookAt(MakeVec3(0, h, 0), MakeVec3(0, 0, 0)); }
  static int PixelX(float x, float h) { return static_cast<int>(std::lround(500 + x * 300 / (h * kTan30))); }
  static int PixelY(float z, float h) { return static_cast<int>(std::lround(300 - z * 300 / (h * kTan30))); }

  Frame Grab() { return Frame{&kit}; }

  RealKit kit;
  fs::path dir_;
};

void ExpectNear(Rgb got, Rgb want, int tolerance, const std::string& where) {
  EXPECT_NEAR(got.r, want.r, tolerance) << where << ": got " << got << ", want " << want;
  EXPECT_NEAR(got.g, want.g, tolerance) << where << ": got " << got << ", want " << want;
  EXPECT_NEAR(got.b, want.b, tolerance) << where << ": got " << got << ", want " << want;
}

Material Glowing(float r, float g, float b) {
  Material m;
  m.r = r, m.g = g, m.b = b;
  return m;
}

// ---- Camera and transforms ----------------------------------------------------------------------

// Looking down +Z from z = -500: +X is to the right, +Y up, and +Z away from the camera.
TEST_F(Render3DTest, CameraLookingDownZPutsXRightYUpAndZAway) {
  const int red = Load("red.mqo", Box(Glowing(1, 0, 0), -20, -20, -20, 20, 20, 20));
  const int green = Load("green.mqo", Box(Glowing(0, 1, 0), -60, -60, -60, 60, 60, 60));
  ASSERT_GE(red, 0);
  ASSERT_GE(green, 0);
  kit.SetCameraLookAt(MakeVec3(0, 0, -500), MakeVec3(0, 0, 0));
  // 500 units away the screen's 300 pixels above the centre span 500 tan 30 = 288.7 units.
  kit.SetModelPosition(red, MakeVec3(100, 0, 0));
  kit.DrawModel(red);
  kit.SetModelPosition(red, MakeVec3(0, 150, 0));
  kit.DrawModel(red);
  // The near red box in front of the far green one, drawn first: the depth test keeps it.
  kit.SetModelPosition(red, MakeVec3(0, 0, 0));
  kit.DrawModel(red);
  kit.SetModelPosition(green, MakeVec3(0, 0, 300));
  kit.DrawModel(green);
  Frame f = Grab();
  ExpectNear(f.at(604, 300), {255, 0, 0}, 2, "+X is right of the centre");
  ExpectNear(f.at(396, 300), {0, 0, 0}, 2, "nothing left of the centre");
  ExpectNear(f.at(500, 144), {255, 0, 0}, 2, "+Y is above the centre");
  ExpectNear(f.at(500, 456), {0, 0, 0}, 2, "nothing below");
  ExpectNear(f.at(500, 300), {255, 0, 0}, 2, "the near box covers the far one");
  ExpectNear(f.at(534, 300), {0, 255, 0}, 2, "the far box shows around it");
}

// Before any SetCameraLookAt the plane z = 0 shows one unit a pixel, world (x, y) at (x, 600 - y).
TEST_F(Render3DTest, DefaultCameraShowsThePlaneZeroPixelForUnit) {
  const int card = Load("card.mqo", Card(Glowing(1, 1, 1), 10));
  ASSERT_GE(card, 0);
  kit.SetModelPosition(card, MakeVec3(200, 450, 0));
  kit.DrawModel(card);
  kit.SetModelPosition(card, MakeVec3(800, 100, 0));
  kit.DrawModel(card);
  Frame f = Grab();
  // Each card covers 20 x 20 pixels around its point.
  for (const auto& [x, y] : {std::pair{200, 150}, std::pair{800, 500}}) {
    const std::string where = std::to_string(x) + ", " + std::to_string(y);
    ExpectNear(f.at(x, y), {255, 255, 255}, 2, where);
    ExpectNear(f.at(x - 8, y + 8), {255, 255, 255}, 2, where + " inner corner");
    ExpectNear(f.at(x + 8, y - 8), {255, 255, 255}, 2, where + " inner corner");
    ExpectNear(f.at(x - 13, y), {0, 0, 0}, 2, where + " left of the card");
    ExpectNear(f.at(x + 12, y), {0, 0, 0}, 2, where + " right of the card");
    ExpectNear(f.at(x, y - 13), {0, 0, 0}, 2, where + " above the card");
    ExpectNear(f.at(x, y + 12), {0, 0, 0}, 2, where + " below the card");
  }
  ExpectNear(f.at(200, 450), {0, 0, 0}, 2, "y is not flipped");
}

// Only the side a face's normal points to is drawn.
TEST_F(Render3DTest, FacesShowFromTheirFrontOnly) {
  const int card = Load("card.mqo", Card(Glowing(1, 1, 1), 100));
  kit.SetCameraLookAt(MakeVec3(0, 0, -500), MakeVec3(0, 0, 0));
  kit.DrawModel(card);
  ExpectNear(Grab().at(500, 300), {255, 255, 255}, 2, "front");
  kit.ClearFrame();
  kit.SetCameraLookAt(MakeVec3(0, 0, 500), MakeVec3(0, 0, 0));
  kit.DrawModel(card);
  ExpectNear(Grab().at(500, 300), {0, 0, 0}, 2, "back");
  // A mirroring scale keeps the front side in front.
  kit.ClearFrame();
  kit.SetCameraLookAt(MakeVec3(0, 0, -500), MakeVec3(0, 0, 0));
  kit.SetModelScale(card, MakeVec3(-1, 1, 1));
  kit.DrawModel(card);
  ExpectNear(Grab().at(500, 300), {255, 255, 255}, 2, "mirrored front");
}

// Rotations: about Y +X turns to (cos a, 0, -sin a); X is applied first, then Y, then Z.
TEST_F(Render3DTest, RotationsTurnTheModelInTheirOrder) {
  struct Case {
    const char* name;
    bool armAlongY;  // else along +X
    Vec3 rotation;
    float tipX, tipZ;  // where the arm's far end should be seen, world x and z
  };
  const float h = 1000.0f, half = static_cast<float>(kPi / 2);
  const Case cases[] = {
      {"unturned", false, {0, 0, 0}, 150, 0},
      {"a quarter about Y turns +X to -Z", false, {0, half, 0}, 0, -150},
      {"minus a quarter about Y turns +X to +Z", false, {0, -half, 0}, 0, 150},
      {"half a turn about Y", false, {0, static_cast<float>(kPi), 0}, -150, 0},
      {"a quarter about Z lifts +X to +Y", false, {0, 0, half}, 0, 0},
      {"X then Y: +Y goes to +Z, then to +X", true, {half, half, 0}, 150, 0},
      {"a quarter about X turns +Y to +Z", true, {half, 0, 0}, 0, 150},
      {"Y then Z: +X goes to -Z, which Z leaves alone", false, {0, half, half}, 0, -150},
      {"X then Z: +Y goes to +Z, which Z leaves alone", true, {half, 0, half}, 0, 150},
  };
  const int xArm = Load("xarm.mqo", Box(Glowing(1, 1, 0), 0, -10, -10, 200, 10, 10));
  const int yArm = Load("yarm.mqo", Box(Glowing(1, 1, 0), -10, 0, -10, 10, 200, 10));
  ASSERT_GE(xArm, 0);
  ASSERT_GE(yArm, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit.ClearFrame();
    LookDownFrom(h);
    const int arm = c.armAlongY ? yArm : xArm;
    kit.SetModelRotation(arm, c.rotation);
    kit.DrawModel(arm);
    Frame f = Grab();
    ExpectNear(f.at(PixelX(c.tipX, h), PixelY(c.tipZ, h)), {255, 255, 0}, 2, "arm");
    // The other three directions at the same distance stay empty.
    const float d[4][2] = {{150, 0}, {-150, 0}, {0, 150}, {0, -150}};
    for (const auto& p : d) {
      if (p[0] == c.tipX && p[1] == c.tipZ) continue;
      ExpectNear(f.at(PixelX(p[0], h), PixelY(p[1], h)), {0, 0, 0}, 2, "empty side");
    }
    kit.SetModelRotation(arm, MakeVec3(0, 0, 0));
  }
}

TEST_F(Render3DTest, ScaleStretchesAlongEachAxis) {
  const int box = Load("box.mqo", Box(Glowing(0, 1, 1), -10, -10, -10, 10, 10, 10));
  const float h = 1000.0f;
  LookDownFrom(h);
  kit.SetModelScale(box, MakeVec3(10, 1, 2));  // 200 wide along x, 40 deep along z
  kit.DrawModel(box);
  Frame f = Grab();
  ExpectNear(f.at(PixelX(90, h), PixelY(0, h)), {0, 255, 255}, 2, "stretched along x");
  ExpectNear(f.at(PixelX(0, h), PixelY(15, h)), {0, 255, 255}, 2, "twice as deep");
  ExpectNear(f.at(PixelX(0, h), PixelY(30, h)), {0, 0, 0}, 2, "not beyond");
  ExpectNear(f.at(PixelX(115, h), PixelY(0, h)), {0, 0, 0}, 2, "not beyond along x");
}

// ---- Lights ---------------------------------------------------------------------------------

// A sphere of radius 100 seen from z = -500, sampled at its centre and 70 units left and right.
TEST_F(Render3DTest, DirectionalLightFollowsTheClassicModel) {
  Material matte;
  matte.dif = 0.8f, matte.amb = 0.6f, matte.emi = 0.2f;
  Material shiny = matte;
  shiny.spc = 1.0f, shiny.power = 50.0f;
  const int matteBall = Load("matte.mqo", Sphere(matte, 100));
  const int shinyBall = Load("shiny.mqo", Sphere(shiny, 100));
  ASSERT_GE(matteBall, 0);
  ASSERT_GE(shinyBall, 0);

  struct Case {
    const char* name;
    int model;
    bool on;
    Vec3 direction;
    float diffuse, ambient, specular;
    int left, centre, right;  // grey levels by hand
  };
  // At x = +-70 the normal is (+-0.7, 0, -0.714). Emissive 0.2 gives 51 everywhere.
  const Case cases[] = {
      // From +X (travelling along -X): N.L = 0.7 on the right, 0 at the centre and left.
      {"light from the right", matteBall, true, {-1, 0, 0}, 1.0f, 0.0f, 0.0f, 51, 51, 194},
      // From the camera at half strength: 0.2 + 0.8 x 0.5 x N.L.
      {"light from the camera", matteBall, true, {0, 0, 1}, 0.5f, 0.0f, 0.0f, 124, 153, 124},
      {"not normalised by the caller", matteBall, true, {0, 0, 7}, 0.5f, 0.0f, 0.0f, 124, 153,
       124},
      // Ambient only: 0.2 + 0.6 x 0.5, the same all over.
      {"ambient only", matteBall, true, {0, 0, 1}, 0.0f, 0.5f, 0.0f, 128, 128, 128},
      // Switched off: the emissive glow alone.
      {"light off", matteBall, false, {0, 0, 1}, 1.0f, 0.5f, 1.0f, 51, 51, 51},
      // The highlight (N.H = 1) saturates the centre; 0.714^50 leaves nothing at the sides.
      {"specular highlight", shinyBall, true, {0, 0, 1}, 0.5f, 0.0f, 1.0f, 124, 255, 124},
  };
  kit.SetCameraLookAt(MakeVec3(0, 0, -500), MakeVec3(0, 0, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit.ClearFrame();
    kit.SetDefaultLightEnabled(c.on);
    kit.SetDefaultLightDirection(c.direction);
    kit.SetDefaultLightDiffuse(MakeColorF(c.diffuse, c.diffuse, c.diffuse, 0));
    kit.SetDefaultLightAmbient(MakeColorF(c.ambient, c.ambient, c.ambient, 0));
    kit.SetDefaultLightSpecular(MakeColorF(c.specular, c.specular, c.specular, 0));
    kit.DrawModel(c.model);
    Frame f = Grab();
    // 70 units at the sphere's surface (z = -71) are 70 x 300 / (429 tan 30) = 85 pixels out.
    ExpectNear(f.at(415, 300), {c.left, c.left, c.left}, 8, "left");
    ExpectNear(f.at(500, 300), {c.centre, c.centre, c.centre}, 8, "centre");
    ExpectNear(f.at(585, 300), {c.right, c.right, c.right}, 8, "right");
  }
}

TEST_F(Render3DTest, LightColoursTintTheMaterial) {
  Material m;
  m.r = 1.0f, m.g = 0.5f, m.b = 1.0f, m.dif = 1.0f, m.emi = 0.0f;
  const int ground = Load("ground.mqo", Ground(m, 1000));
  Darkness();
  kit.SetDefaultLightEnabled(1);
  kit.SetDefaultLightDirection(MakeVec3(0, -1, 0));
  kit.SetDefaultLightDiffuse(MakeColorF(1.0f, 1.0f, 0.5f, 0));
  LookDownFrom(1000);
  kit.DrawModel(ground);
  Frame f = Grab();
  ExpectNear(f.at(500, 300), {255, 128, 128}, 3, "col x light diffuse");
}

// The headlight kind of light: a cone, a range and attenuation 1 / (a0 + a1 d + a2 d^2).
TEST_F(Render3DTest, SpotLightLightsItsConeAndFadesWithDistance) {
  const int ground = WhiteGroundInTheDark();
  ASSERT_GE(ground, 0);
  const float h = 1500.0f;
  const float outer = static_cast<float>(kPi / 2), inner = static_cast<float>(kPi / 4);

  // Straight down from 200 units: full light inside 22.5 degrees of the axis, a linear fade of
  // the cosine out to 45 degrees, none beyond.
  const int spot = kit.CreateSpotLight(MakeVec3(0, 200, 0), MakeVec3(0, -1, 0), outer, inner,
                                       1000, 1, 0, 0);
  ASSERT_GE(spot, 0);
  struct Sample {
    float x;
    int grey;
  };
  // Grey = 255 x N.L x cone factor at a distance r from the spot's foot.
  const Sample cone[] = {{0, 255}, {50, 247}, {120, 151}, {250, 0}, {-250, 0}};
  LookDownFrom(h);
  kit.DrawModel(ground);
  Frame f = Grab();
  for (const Sample& s : cone) {
    ExpectNear(f.at(PixelX(s.x, h), PixelY(0, h)), {s.grey, s.grey, s.grey}, 8,
               "cone at x = " + std::to_string(s.x));
  }

  // Switched off, nothing is lit; on again, it is.
  kit.SetLightEnabled(spot, 0);
  kit.ClearFrame();
  kit.DrawModel(ground);
  ExpectNear(Grab().at(500, 300), {0, 0, 0}, 2, "switched off");
  kit.SetLightEnabled(spot, 1);

  // Aimed forward and down from low: the ground ahead is lit, behind it is not.
  kit.SetLightPosition(spot, MakeVec3(0, 50, 0));
  kit.SetLightDirection(spot, MakeVec3(1, -0.5f, 0));
  kit.ClearFrame();
  kit.DrawModel(ground);
  f = Grab();
  EXPECT_GT(f.at(PixelX(150, h), PixelY(0, h)).r, 60) << "ahead";
  ExpectNear(f.at(PixelX(-150, h), PixelY(0, h)), {0, 0, 0}, 2, "behind");
  ExpectNear(f.at(PixelX(0, h), PixelY(150, h)), {0, 0, 0}, 2, "beside, outside the cone");

  // Height and attenuation: the ground straight below at distance d.
  struct Fade {
    float height, range, a0, a1, a2;
    int grey;
  };
  const Fade fades[] = {
      {100, 1000, 0, 0.01f, 0, 255},    // 1 / (0.01 x 100)
      {300, 1000, 0, 0.01f, 0, 85},     // 1 / 3
      {600, 1000, 0, 0.01f, 0, 43},     // 1 / 6
      {300, 1000, 1, 0, 1e-5f, 134},    // 1 / (1 + 0.9)
      {300, 250, 1, 0, 0, 0},           // out of range
  };
  for (const Fade& fade : fades) {
    SCOPED_TRACE("height " + std::to_string(fade.height) + " range " + std::to_string(fade.range));
    const int light = kit.CreateSpotLight(MakeVec3(0, fade.height, 0), MakeVec3(0, -1, 0), outer,
                                          inner, fade.range, fade.a0, fade.a1, fade.a2);
    kit.SetLightEnabled(spot, 0);
    kit.ClearFrame();
    kit.DrawModel(ground);
    ExpectNear(Grab().at(500, 300), {fade.grey, fade.grey, fade.grey}, 4, "below the light");
    kit.SetLightEnabled(light, 0);
  }
}

// Lights add up, four at most: the ground below lights of 1 / (0.01 x 600) each.
TEST_F(Render3DTest, SpotLightsAddUpToFourAtOnce) {
  const int ground = WhiteGroundInTheDark();
  ASSERT_GE(ground, 0);
  LookDownFrom(1500.0f);
  const float outer = static_cast<float>(kPi / 2), inner = static_cast<float>(kPi / 4);
  struct Lit {
    int lightsOn, grey;
  };
  const Lit lit[] = {{1, 43}, {2, 85}, {3, 128}, {4, 170}, {5, 170}, {2, 85}};
  std::vector<int> lights;
  for (const Lit& l : lit) {
    SCOPED_TRACE(std::to_string(l.lightsOn) + " lights on");
    while (static_cast<int>(lights.size()) < l.lightsOn) {
      lights.push_back(kit.CreateSpotLight(MakeVec3(0, 600, 0), MakeVec3(0, -1, 0), outer, inner,
                                           1000, 0, 0.01f, 0));
      ASSERT_GE(lights.back(), 0);
    }
    for (size_t i = 0; i < lights.size(); ++i) {
      kit.SetLightEnabled(lights[i], static_cast<int>(i) < l.lightsOn ? 1 : 0);
    }
    kit.ClearFrame();
    kit.DrawModel(ground);
    ExpectNear(Grab().at(500, 300), {l.grey, l.grey, l.grey}, 4, "below the lights");
  }
}

// ---- Shadows --------------------------------------------------------------------------------

// A box hovering at y 100..200 over the ground, the light travelling along (1, -1, 0): its
// shadow falls on x 50..250, z -50..50.
class ShadowTest : public Render3DTest {
 protected:
  void SetUp() override {
    Render3DTest::SetUp();
    Material ground;
    ground.dif = 0.8f, ground.amb = 1.0f, ground.emi = 0.0f;
    groundModel = Load("ground.mqo", Ground(ground, 2000));
    Material box = ground;
    box.g = 0.0f;
    boxModel = Load("box.mqo", Box(box, -50, 100, -50, 50, 200, 50));
    ASSERT_GE(groundModel, 0);
    ASSERT_GE(boxModel, 0);
    shadowMap = kit.CreateShadowMap(1024, 1024);
    ASSERT_GE(shadowMap, 0);
    Darkness();
    kit.SetDefaultLightEnabled(1);
    kit.SetDefaultLightDirection(MakeVec3(1, -1, 0));
    kit.SetDefaultLightDiffuse(MakeColorF(1, 1, 1, 0));
    kit.SetDefaultLightAmbient(MakeColorF(0.2f, 0.2f, 0.2f, 0));
    kit.SetShadowLightDirection(shadowMap, MakeVec3(1, -1, 0));
  }

  // A frame begun as the race begins it: the shadow pass with the caster (the box unless
  // another is given), then the map taken into use for the main pass, or not.
  void BeginScene(bool useMap, int caster = -1) {
    kit.ClearFrame();
    LookDownFrom(kHeight);
    kit.BeginShadowMapPass(shadowMap);
    kit.DrawModel(caster >= 0 ? caster : boxModel);
    kit.EndShadowMapPass();
    if (useMap) kit.UseShadowMap(0, shadowMap);
  }
  // One frame as the race draws it: shadow pass with the caster, then the main pass.
  Frame DrawScene(bool useMap) {
    BeginScene(useMap);
    kit.DrawModel(groundModel);
    kit.DrawModel(boxModel);
    kit.UseShadowMap(0, -1);
    return Grab();
  }
  Rgb GroundAt(const Frame& f, float x, float z) const {
    return f.at(PixelX(x, kHeight), PixelY(z, kHeight));
  }

  static constexpr float kHeight = 1500.0f;
  static constexpr int kLit = 195;    // 0.2 + 0.8 x cos 45 degrees
  static constexpr int kShade = 51;   // ambient 0.2 alone
  int groundModel = -1, boxModel = -1, shadowMap = -1;
};

TEST_F(ShadowTest, CasterLeavesAShadowOfItsShapeOnTheGround) {
  kit.SetShadowArea(shadowMap, MakeVec3(1000, 300, 1000), MakeVec3(-1000, -1, -1000));
  const Frame f = DrawScene(true);
  struct Spot {
    float x, z;
    int grey;
    const char* what;
  };
  const Spot spots[] = {
      {150, 0, kShade, "middle of the shadow"},    {80, 20, kShade, "near its inner edge"},
      {230, -30, kShade, "near its far corner"},   {150, 90, kLit, "beside it (+z)"},
      {150, -90, kLit, "beside it (-z)"},          {300, 0, kLit, "beyond it"},
      {-150, 0, kLit, "on the lit side"},          {500, 500, kLit, "far away"},
  };
  for (const Spot& s : spots) {
    ExpectNear(GroundAt(f, s.x, s.z), {s.grey, s.grey, s.grey}, 10, s.what);
  }
  // The caster itself is still drawn in the main pass, its top lit.
  ExpectNear(f.at(500, 300), {195, 0, 195}, 10, "the box's top");
}

// Only what stands inside the area casts: the caster is cut to it. Its shadow reaches x = 230
// from the caster's part at x 30..50, y 180..200, and x = 80 from its part at x -50..-20.
TEST_F(ShadowTest, OnlyWhatStandsInsideTheAreaCasts) {
  struct Case {
    const char* name;
    Vec3 corner1, corner2;
    bool useMap;
    int at80, at230;  // grey at x = 80 and x = 230 (z = 0)
  };
  const Case cases[] = {
      {"area holds the whole caster", {-1000, -1, -1000}, {1000, 300, 1000}, true, kShade, kShade},
      {"area ends at x = 0, through the caster", {0, 300, 1000}, {-1000, -1, -1000}, true,
       kShade, kLit},
      {"area ends below the caster", {-1000, -1, -1000}, {1000, 90, 1000}, true, kLit, kLit},
      {"area elsewhere", {2000, -1, 2000}, {3000, 300, 3000}, true, kLit, kLit},
      {"map not in use", {-1000, -1, -1000}, {1000, 300, 1000}, false, kLit, kLit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit.SetShadowArea(shadowMap, c.corner1, c.corner2);
    const Frame f = DrawScene(c.useMap);
    ExpectNear(GroundAt(f, 80, 0), {c.at80, c.at80, c.at80}, 10, "x = 80");
    ExpectNear(GroundAt(f, 230, 0), {c.at230, c.at230, c.at230}, 10, "x = 230");
    ExpectNear(GroundAt(f, -300, 0), {kLit, kLit, kLit}, 10, "lit ground");
  }
}

// An area whose corner is the caster's top corner puts the caster at the very edge of the map.
// Ground the map does not cover (x + y above 250 along the light) must stay lit, not take the
// depth of that edge.
TEST_F(ShadowTest, NothingIsShadowedBeyondTheMap) {
  kit.SetShadowArea(shadowMap, MakeVec3(-1000, -1, -1000), MakeVec3(50, 200, 1000));
  const Frame f = DrawScene(true);
  ExpectNear(GroundAt(f, 230, 0), {kShade, kShade, kShade}, 10, "the shadow's far corner");
  for (float x : {300.0f, 400.0f, 600.0f}) {
    ExpectNear(GroundAt(f, x, 0), {kLit, kLit, kLit}, 10, "beyond the map, in line with the caster");
  }
}

TEST_F(ShadowTest, ShadowFollowsTheShadowLightDirection) {
  // Travelling along (-1, -1, 0) the shadow falls on x -250..-50 instead.
  kit.SetShadowLightDirection(shadowMap, MakeVec3(-2, -2, 0));
  kit.SetDefaultLightDirection(MakeVec3(-1, -1, 0));
  const Frame f = DrawScene(true);
  ExpectNear(GroundAt(f, -150, 0), {kShade, kShade, kShade}, 10, "new shadow");
  ExpectNear(GroundAt(f, 150, 0), {kLit, kLit, kLit}, 10, "old place");
}

// The headlight is not shadowed: it lights the ground inside the box's shadow like anywhere.
TEST_F(ShadowTest, SpotLightShinesIntoTheShadowOfTheDirectionalLight) {
  kit.SetShadowArea(shadowMap, MakeVec3(-1000, -1, -1000), MakeVec3(1000, 300, 1000));
  const int spot = kit.CreateSpotLight(MakeVec3(150, 100, 0), MakeVec3(0, -1, 0),
                                       static_cast<float>(kPi / 2), static_cast<float>(kPi / 4),
                                       1000, 1, 0, 0);
  ASSERT_GE(spot, 0);
  Frame f = DrawScene(true);
  // 0.2 ambient + 0.8 x 1 from the spot straight above.
  ExpectNear(GroundAt(f, 150, 0), {255, 255, 255}, 6, "shadow under the spot");
  // 50 units aside: 0.8 x N.L 0.894 x cone factor 0.864 on top of the ambient.
  ExpectNear(GroundAt(f, 200, 0), {kShade + 158, kShade + 158, kShade + 158}, 10,
             "shadow in the cone's fade");
  ExpectNear(GroundAt(f, -300, 0), {kLit, kLit, kLit}, 10, "lit ground outside the cone");
  kit.SetLightEnabled(spot, 0);
  f = DrawScene(true);
  ExpectNear(GroundAt(f, 150, 0), {kShade, kShade, kShade}, 10, "spot off");
}

// The programs a draw uses, seen through GL's entry point.
PFNGLUSEPROGRAMPROC realUseProgram = nullptr;
std::set<GLuint>* usedPrograms = nullptr;
void RecordingUseProgram(GLuint program) {
  if (usedPrograms != nullptr) usedPrograms->insert(program);
  realUseProgram(program);
}

// The shadow takes away only the directional light's diffuse and specular terms. With that
// light off, or black, the map is not looked up: the ground is drawn with the programs it gets
// without a map, and the same colours.
TEST_F(ShadowTest, WithoutTheDirectionalLightTheMapIsNotLookedUp) {
  kit.SetShadowArea(shadowMap, MakeVec3(-1000, -1, -1000), MakeVec3(1000, 300, 1000));
  auto groundPrograms = [&](bool useMap) {
    BeginScene(useMap);
    kit.frame()->PrepareToDraw();  // the shadow pass drawn before the programs are watched
    std::set<GLuint> programs;
    usedPrograms = &programs;
    realUseProgram = epoxy_glUseProgram;
    epoxy_glUseProgram = &RecordingUseProgram;
    kit.DrawModel(groundModel);
    kit.frame()->PrepareToDraw();  // the recorded draw goes to GL
    epoxy_glUseProgram = realUseProgram;
    usedPrograms = nullptr;
    kit.UseShadowMap(0, -1);
    return programs;
  };
  const std::set<GLuint> plain = groundPrograms(false);
  EXPECT_EQ(plain.size(), 1u);
  EXPECT_NE(groundPrograms(true), plain) << "in sunlight the map is looked up";

  kit.SetDefaultLightEnabled(0);
  EXPECT_EQ(groundPrograms(true), plain) << "light off";

  kit.SetDefaultLightEnabled(1);
  kit.SetDefaultLightDiffuse(MakeColorF(0, 0, 0, 0));
  kit.SetDefaultLightSpecular(MakeColorF(0, 0, 0, 0));
  EXPECT_EQ(groundPrograms(true), plain) << "light black";
  const Frame f = DrawScene(true);
  ExpectNear(GroundAt(f, 150, 0), {kShade, kShade, kShade}, 4, "where the shadow falls");
  ExpectNear(GroundAt(f, -300, 0), {kShade, kShade, kShade}, 4, "in the open");
}

// A caster of several materials casts with every one of them: strips hovering at y 150 throw
// their shadows 150 further along x, the first material's and the last one's alike.
TEST_F(ShadowTest, EveryMaterialOfACasterCasts) {
  const int strips = Load("strips.mqo", Strips());
  ASSERT_GE(strips, 0);
  kit.SetModelPosition(strips, MakeVec3(0, 150, 0));
  kit.SetShadowArea(shadowMap, MakeVec3(-1000, -1, -1000), MakeVec3(1000, 300, 1000));
  BeginScene(true, strips);
  kit.DrawModel(groundModel);
  kit.UseShadowMap(0, -1);
  const Frame f = Grab();
  ExpectNear(GroundAt(f, -150, 0), {kShade, kShade, kShade}, 10, "under the red strip");
  ExpectNear(GroundAt(f, 250, 0), {kShade, kShade, kShade}, 10, "under the grey strip");
  ExpectNear(GroundAt(f, 450, 0), {kShade, kShade, kShade}, 10, "under the blue strip");
  ExpectNear(GroundAt(f, -600, 0), {kLit, kLit, kLit}, 10, "before the strips' shadow");
  ExpectNear(GroundAt(f, 700, 0), {kLit, kLit, kLit}, 10, "beyond it");
}

// A receiver that stretches far out of the shadow's reach is drawn whole, in the shadow and
// out of it: a blue slab 1200 wide, placed and stretched, its top at y 20 in the box's shadow
// at x 30..230.
TEST_F(ShadowTest, AReceiverPartlyInTheShadowsReachIsDrawnWhole) {
  Material blue;
  blue.r = 0.0f, blue.g = 0.0f, blue.dif = 0.8f, blue.amb = 1.0f, blue.emi = 0.0f;
  const int slab = Load("slab.mqo", Box(blue, -100, 0, -20, 100, 10, 20));
  ASSERT_GE(slab, 0);
  kit.SetModelScale(slab, MakeVec3(6, 1, 5));
  kit.SetModelPosition(slab, MakeVec3(100, 10, 0));
  kit.SetShadowArea(shadowMap, MakeVec3(-1000, -1, -1000), MakeVec3(1000, 300, 1000));
  BeginScene(true);
  kit.DrawModel(groundModel);
  kit.DrawModel(slab);
  kit.UseShadowMap(0, -1);
  const Frame f = Grab();
  const int h = static_cast<int>(kHeight) - 20;  // the slab's top is nearer the camera
  auto slabAt = [&](float x, float z) { return f.at(PixelX(x, h), PixelY(z, h)); };
  ExpectNear(slabAt(150, 0), {0, 0, kShade}, 10, "the slab in the shadow");
  ExpectNear(slabAt(-450, 0), {0, 0, kLit}, 10, "its far left end");
  ExpectNear(slabAt(650, 0), {0, 0, kLit}, 10, "its far right end");
  ExpectNear(slabAt(150, 85), {0, 0, kLit}, 10, "its edge beside the shadow");
  ExpectNear(slabAt(-150, -85), {0, 0, kLit}, 10, "its other edge");
  ExpectNear(GroundAt(f, 150, 300), {kLit, kLit, kLit}, 10, "the ground beside it");
}

// The lit draws GL is given, seen through its entry point.
PFNGLDRAWELEMENTSPROC realDrawElements = nullptr;
int* drawCount = nullptr;
void CountingDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  if (drawCount != nullptr) ++*drawCount;
  realDrawElements(mode, count, type, indices);
}

// A model that lies wholly where the shadow can fall is one draw with the lookup: nothing of it
// lies around that part of the screen. (It was once drawn again round it, four times, for
// nothing: software GL sets up a draw's triangles again for every draw.)
TEST_F(ShadowTest, AModelWhollyInTheShadowsReachIsOneDraw) {
  kit.SetShadowArea(shadowMap, MakeVec3(-1000, -1, -1000), MakeVec3(1000, 300, 1000));
  BeginScene(true);
  kit.DrawModel(groundModel);
  kit.frame()->PrepareToDraw();  // the shadow pass and the ground drawn before the count
  int draws = 0;
  drawCount = &draws;
  realDrawElements = epoxy_glDrawElements;
  epoxy_glDrawElements = &CountingDrawElements;
  kit.DrawModel(boxModel);  // the caster itself, in its own shadow's reach
  kit.frame()->PrepareToDraw();  // the recorded draw goes to GL
  epoxy_glDrawElements = realDrawElements;
  drawCount = nullptr;
  kit.UseShadowMap(0, -1);
  EXPECT_EQ(draws, 1);
  ExpectNear(Grab().at(500, 300), {195, 0, 195}, 10, "the box's top");
}

// Whatever the GL state round it, a shadow pass ends back on the picture: a model drawn after
// it lands where the camera puts it, in the picture's viewport.
TEST_F(ShadowTest, AfterThePassModelsDrawIntoThePicture) {
  GLuint framebuffer = 0, colour = 0;
  glGenFramebuffers(1, &framebuffer);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glViewport(3, 4, 50, 40);
  kit.BeginShadowMapPass(shadowMap);
  kit.DrawModel(boxModel);
  kit.EndShadowMapPass();
  LookDownFrom(kHeight);
  kit.DrawModel(boxModel);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &colour);
  const Rgb top = Grab().at(500, 300);
  EXPECT_GT(top.r + top.g + top.b, 100) << "the box's top is not in the middle of the picture";
  ExpectNear(Grab().at(20, 20), {0, 0, 0}, 2, "the picture's corner");

  // The casters went into the map, not onto the screen.
  kit.ClearFrame();
  kit.BeginShadowMapPass(shadowMap);
  LookDownFrom(kHeight);
  kit.DrawModel(boxModel);
  kit.EndShadowMapPass();
  ExpectNear(Grab().at(500, 300), {0, 0, 0}, 2, "no caster on screen");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- Blending, opacity, textures ------------------------------------------------------------

TEST_F(Render3DTest, OpacityAndBlendModesShowWhatIsBehind) {
  const int red = Load("red.mqo", Box(Glowing(1, 0, 0), -50, -50, -50, 50, 50, 50));
  const int green = Load("green.mqo", Box(Glowing(0, 1, 0), -150, -150, -150, 150, 150, 150));
  struct Case {
    const char* name;
    int mode, parameter;
    float opacity;
    Rgb centre;
  };
  const Case cases[] = {
      {"opaque", 0, 0, 1.0f, {255, 0, 0}},
      {"opacity one half", 1, 255, 0.5f, {128, 127, 0}},
      {"alpha blend at 128", 1, 128, 1.0f, {128, 127, 0}},
      {"both halve", 1, 128, 0.5f, {64, 191, 0}},
      {"opacity above one is one", 1, 255, 3.0f, {255, 0, 0}},
      {"opacity below zero is zero", 1, 255, -1.0f, {0, 255, 0}},
      {"additive", 2, 255, 1.0f, {255, 255, 0}},
      {"inverted colour", 10, 255, 1.0f, {0, 255, 255}},
  };
  kit.SetCameraLookAt(MakeVec3(0, 0, -500), MakeVec3(0, 0, 0));
  kit.SetModelPosition(green, MakeVec3(0, 0, 300));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit.ClearFrame();
    kit.SetBlendMode(0, 0);
    kit.DrawModel(green);
    kit.SetBlendMode(c.mode, c.parameter);
    kit.SetModelOpacity(red, c.opacity);
    kit.DrawModel(red);
    ExpectNear(Grab().at(500, 300), c.centre, 3, "centre");
  }
  kit.SetBlendMode(0, 0);
}

TEST_F(Render3DTest, TexturesComeFromBesideTheModelFile) {
  // Left half blue, right half yellow.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < 8; ++y) {
    auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < 8; ++x) {
      const bool left = x < 4;
      row[x * 4 + 0] = left ? 0 : 255;
      row[x * 4 + 1] = left ? 0 : 255;
      row[x * 4 + 2] = left ? 255 : 0;
      row[x * 4 + 3] = 255;
    }
  }
  ASSERT_EQ(IMG_SavePNG(s, (dir_ / "halves.png").string().c_str()), 0);
  SDL_FreeSurface(s);

  Material textured = Glowing(1, 1, 1);
  textured.tex = "halves.png";
  Material missing = textured;
  missing.tex = "not_there.png";
  const int withTexture = Load("textured.mqo", Ground(textured, 200));
  const int without = Load("missing.mqo", Ground(missing, 200));
  ASSERT_GE(withTexture, 0);
  ASSERT_GE(without, 0) << "a missing texture still loads the model";
  const float h = 1000.0f;
  LookDownFrom(h);
  kit.DrawModel(withTexture);
  Frame f = Grab();
  ExpectNear(f.at(PixelX(-100, h), PixelY(0, h)), {0, 0, 255}, 3, "u < 0.5");
  ExpectNear(f.at(PixelX(100, h), PixelY(0, h)), {255, 255, 0}, 3, "u > 0.5");
  kit.ClearFrame();
  kit.DrawModel(without);
  ExpectNear(Grab().at(PixelX(100, h), PixelY(0, h)), {255, 255, 255}, 3, "untextured");
}

// Red and green light alike (they differ only in colour): one draw for both.
TEST_F(Render3DTest, MaterialsThatLightAlikeShareADraw) {
  const std::string text = Strips();
  MqoModel data;
  ASSERT_TRUE(ParseMqo(text, data));
  const std::unique_ptr<Render3D::Model> built = BuildModel(data, (dir_ / "strips.mqo").string());
  ASSERT_EQ(built->batches.size(), 3u) << "red and green in one draw, grey, blue";
  EXPECT_EQ(built->batches[0].indexCount, 12);
  EXPECT_EQ(built->batches[1].indexCount, 6);
  EXPECT_EQ(built->batches[2].indexCount, 6);
  EXPECT_EQ(built->indexCount, 24);
  glDeleteVertexArrays(1, &built->vao);
  glDeleteBuffers(1, &built->vertexBuffer);
  glDeleteBuffers(1, &built->indexBuffer);

  const int strips = Load("strips.mqo", text);
  ASSERT_GE(strips, 0);
  Darkness();
  const float h = 1000.0f;
  LookDownFrom(h);
  kit.DrawModel(strips);
  Frame f = Grab();
  const struct {
    const char* name;
    float x;
    Rgb want;
  } expected[] = {{"red", -300, {255, 0, 0}},
                  {"green", -100, {0, 255, 0}},
                  {"grey", 100, {128, 128, 128}},
                  {"blue", 300, {0, 0, 255}}};
  for (const auto& e : expected) ExpectNear(f.at(PixelX(e.x, h), PixelY(0, h)), e.want, 3, e.name);
}

// ---- With the 2D drawing of a frame -------------------------------------------------------------

// The frame's clear (coloured by a rectangle over the whole picture) and text drawn before a
// model are held back, yet lie under the model; text drawn after it lies over it.
TEST_F(Render3DTest, HeldClearAndTextComeBeforeAModel) {
  const int card = Load("card.mqo", Card(Glowing(1, 0, 0), 100));
  ASSERT_GE(card, 0);
  kit.SetModelPosition(card, MakeVec3(500, 300, 0));  // pixels 400..600 across and down
  const int font = kit.CreateFontToHandle("Consolas", 40, 2, 2, -1, -1, 0, -1);
  ASSERT_GE(font, 1);
  // White pixels in the card's middle, where the text lies.
  auto whiteInTheMiddle = [&] {
    int white = 0;
    for (int y = 280; y < 340; y += 2) {
      for (int x = 420; x < 580; x += 2) {
        const Rgb c = Grab().at(x, y);
        white += c.r > 128 && c.g > 128 && c.b > 128 ? 1 : 0;
      }
    }
    return white;
  };
  const unsigned white = MakeColor(255, 255, 255);

  kit.ClearFrame();
  kit.DrawRectangle(0, 0, 1000, 600, MakeColor(0, 0, 255), 1);  // the sky
  kit.DrawFormattedText(420, 280, white, font, "%s", "MMMMM");
  kit.DrawModel(card);
  ExpectNear(Grab().at(100, 100), {0, 0, 255}, 2, "the clear's colour beside the card");
  ExpectNear(Grab().at(500, 300), {255, 0, 0}, 2, "the card");
  EXPECT_EQ(whiteInTheMiddle(), 0) << "text drawn before the card shows over it";

  kit.ClearFrame();
  kit.DrawModel(card);
  kit.DrawFormattedText(420, 280, white, font, "%s", "MMMMM");
  ExpectNear(Grab().at(100, 100), {0, 0, 0}, 2, "the clear beside the card");
  EXPECT_GT(whiteInTheMiddle(), 20) << "text drawn after the card is not over it";
}

// ---- Handles and files ----------------------------------------------------------------------

TEST_F(Render3DTest, BadHandlesAndFilesDoNothing) {
  EXPECT_EQ(kit.LoadModel((dir_ / "none.mqo").string().c_str()), -1);
  EXPECT_EQ(Load("junk.mqo", "this is no model\n"), -1);
  const int box = Load("box.mqo", Box(Glowing(1, 1, 1), -50, -50, -50, 50, 50, 50));
  ASSERT_GE(box, 0);
  for (int bad : {-1, box + 1, 1 << 30}) {
    kit.SetModelPosition(bad, MakeVec3(1, 2, 3));
    kit.SetModelScale(bad, MakeVec3(1, 2, 3));
    kit.SetModelRotation(bad, MakeVec3(1, 2, 3));
    kit.SetModelOpacity(bad, 0.5f);
    kit.DrawModel(bad);
    kit.SetLightEnabled(bad, 1);
    kit.SetLightPosition(bad, MakeVec3(0, 0, 0));
    kit.SetLightDirection(bad, MakeVec3(0, 0, 0));
    kit.SetShadowLightDirection(bad, MakeVec3(0, -1, 0));
    kit.SetShadowArea(bad, MakeVec3(0, 0, 0), MakeVec3(1, 1, 1));
    kit.UseShadowMap(0, bad);
  }
  // A pass on a map that does not exist leaves drawing on the screen.
  kit.SetCameraLookAt(MakeVec3(0, 0, -500), MakeVec3(0, 0, 0));
  kit.BeginShadowMapPass(-1);
  kit.DrawModel(box);
  kit.EndShadowMapPass();
  ExpectNear(Grab().at(500, 300), {255, 255, 255}, 2, "drawn");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

using Render3DFixtures = Render3DTest;

TEST_F(Render3DFixtures, EveryRealModelFileLoadsAndDraws) {
  SKIP_WITHOUT_FIXTURES();
  for (const auto& entry : fs::directory_iterator(FixturesDir() + "/mqo")) {
    if (entry.path().extension() != ".mqo") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const int model = kit.LoadModel(entry.path().string().c_str());
    EXPECT_GE(model, 0);
    kit.DrawModel(model);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
