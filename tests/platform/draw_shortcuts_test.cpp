// Draws the 3D part shortens (no blending for opaque models, nothing for models out of view)
// must look exactly as the full draws would: see-through stays see-through, and a model that
// only just reaches into the picture or the shadow box is still drawn.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/real_kit.h"
#include "test_kit.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};

// A square in the plane z = 0 facing -z, glowing in its material colour, optionally textured.
std::string Card(float r, float g, float b, float a, float half, const std::string& tex = "") {
  std::ostringstream s;
  s << "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\" col(" << r << " " << g
    << " " << b << " " << a << ") dif(0) amb(0) emi(1) spc(0) power(5)";
  if (!tex.empty()) s << " tex(\"" << tex << "\")";
  s << "\n}\nObject \"card\" {\n\tvertex 4 {\n\t\t" << -half << " " << -half << " 0\n\t\t" << half
    << " " << -half << " 0\n\t\t" << half << " " << half << " 0\n\t\t" << -half << " " << half
    << " 0\n\t}\n\tface 1 {\n\t\t4 V(0 1 2 3) M(0) UV(0 1 1 1 1 0 0 0)\n\t}\n}\nEof\n";
  return s.str();
}

class DrawShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tesvari_short_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    ASSERT_EQ(StartTestKit(kit), 0) << "no GL 3.3 context; run under xvfb-run";
    kit.SetDefaultLightEnabled(0);
    kit.ClearFrame();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  int Load(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return kit.LoadModel((dir_ / name).string().c_str());
  }
  // A 4 x 4 PNG of one colour and alpha.
  void WritePng(const std::string& name, Rgb c, int alpha) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < 4; ++y) {
      auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < 4; ++x) {
        row[x * 4 + 0] = static_cast<uint8_t>(c.r);
        row[x * 4 + 1] = static_cast<uint8_t>(c.g);
        row[x * 4 + 2] = static_cast<uint8_t>(c.b);
        row[x * 4 + 3] = static_cast<uint8_t>(alpha);
      }
    }
    ASSERT_EQ(IMG_SavePNG(s, (dir_ / name).string().c_str()), 0);
    SDL_FreeSurface(s);
  }
  Rgb At(int x, int y) {
    const unsigned p = kit.ReadPixel(x, y);
    return Rgb{static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xFF),
               static_cast<int>((p >> 8) & 0xFF)};
  }
  void ExpectNear(Rgb got, Rgb want, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, 3) << where;
    EXPECT_NEAR(got.g, want.g, 3) << where;
    EXPECT_NEAR(got.b, want.b, 3) << where;
  }

  RealKit kit;
  fs::path dir_;
};

// A red card in front of a green one: only a wholly opaque draw hides the green.
TEST_F(DrawShortcutsTest, OnlyWhollyOpaqueModelsHideWhatIsBehind) {
  WritePng("solid.png", {255, 255, 255}, 255);
  WritePng("half.png", {255, 255, 255}, 128);
  const int green = Load("green.mqo", Card(0, 1, 0, 1, 300));
  struct Case {
    const char* name;
    float alpha;
    const char* texture;
    int mode, parameter;
    float opacity;
    Rgb centre;
  } cases[] = {
      {"opaque, no blending", 1, "", 0, 0, 1, {255, 0, 0}},
      {"opaque texture", 1, "solid.png", 0, 0, 1, {255, 0, 0}},
      {"material alpha one half", 0.5f, "", 0, 0, 1, {128, 127, 0}},
      {"texture alpha one half", 1, "half.png", 0, 0, 1, {128, 127, 0}},
      {"alpha blend at full strength", 1, "", 1, 255, 1, {255, 0, 0}},
      {"alpha blend at full strength, half opacity", 1, "", 1, 255, 0.5f, {128, 127, 0}},
      {"additive at full strength adds", 1, "", 2, 255, 1, {255, 255, 0}},
      {"inverted at full strength", 1, "", 10, 255, 1, {0, 255, 255}},
  };
  kit.SetCameraLookAt(MakeVec3(0, 0, -500), MakeVec3(0, 0, 0));
  kit.SetModelPosition(green, MakeVec3(0, 0, 100));
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int red = Load("red" + std::to_string(index++) + ".mqo",
                         Card(1, 0, 0, c.alpha, 100, c.texture));
    ASSERT_GE(red, 0);
    kit.ClearFrame();
    kit.SetBlendMode(0, 0);
    kit.DrawModel(green);
    kit.SetBlendMode(c.mode, c.parameter);
    kit.SetModelOpacity(red, c.opacity);
    kit.DrawModel(red);
    ExpectNear(At(500, 300), c.centre, "centre");
    ExpectNear(At(500, 120), {0, 255, 0}, "green beside the red card");
  }
  kit.SetBlendMode(0, 0);
}

// Cards placed so that only their scaled edge reaches into the view: each must still show.
TEST_F(DrawShortcutsTest, ModelsReachingIntoTheViewAreDrawn) {
  const int card = Load("white.mqo", Card(1, 1, 1, 1, 10));
  ASSERT_GE(card, 0);
  // 500 units ahead the view reaches tan 30 x 500 = 288.7 up and 481.1 to each side.
  struct Case {
    const char* name;
    float x, y, scale;
    int px, py;  // a pixel the card must cover
  } cases[] = {
      {"left edge", -560, 0, 10, 2, 300},      // spans -660..-460
      {"right edge", 560, 0, 10, 997, 300},
      {"top edge", 0, 370, 10, 500, 2},        // spans 270..470
      {"bottom edge", 0, -370, 10, 500, 597},
      {"scaled only in x", -800, 0, 0, 2, 300},  // x scale 34: spans -1140..-460
  };
  kit.SetCameraLookAt(MakeVec3(0, 0, -500), MakeVec3(0, 0, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit.ClearFrame();
    kit.SetModelPosition(card, MakeVec3(c.x, c.y, 0));
    kit.SetModelScale(card, c.scale > 0 ? MakeVec3(c.scale, c.scale, c.scale) : MakeVec3(34, 1, 1));
    kit.DrawModel(card);
    ExpectNear(At(c.px, c.py), {255, 255, 255}, "edge pixel");
    ExpectNear(At(500, 300), {0, 0, 0}, "centre stays clear");
  }
}

}  // namespace
