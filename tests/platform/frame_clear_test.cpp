// The frame's clear is carried out late (at the first drawing or reading of the picture); every
// sequence of a frame must still show what an immediate clear would have given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/real_kit.h"
#include "test_kit.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};

// A glowing box from -half to half on each axis, its faces clockwise seen from outside.
std::string Box(float r, float g, float b, float half) {
  const float lo = -half, hi = half;
  std::string s = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\" col(" +
                  std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) +
                  " 1) dif(0) amb(0) emi(1) spc(0) power(5)\n}\nObject \"box\" {\n\tvertex 8 {\n";
  const float v[8][3] = {{lo, hi, hi}, {lo, lo, hi}, {hi, hi, hi}, {hi, lo, hi},
                         {hi, hi, lo}, {hi, lo, lo}, {lo, hi, lo}, {lo, lo, lo}};
  for (const auto& p : v) {
    s += "\t\t" + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
         "\n";
  }
  s += "\t}\n\tface 6 {\n\t\t4 V(0 2 3 1) M(0)\n\t\t4 V(2 4 5 3) M(0)\n\t\t4 V(4 6 7 5) M(0)\n"
       "\t\t4 V(6 0 1 7) M(0)\n\t\t4 V(6 4 2 0) M(0)\n\t\t4 V(1 3 5 7) M(0)\n\t}\n}\nEof\n";
  return s;
}

class FrameClearTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tesvari_clear_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ASSERT_EQ(StartTestKit(kit), 0) << "no GL 3.3 context; run under xvfb-run";
    kit.SetDefaultLightEnabled(0);
    std::ofstream(dir_ / "red.mqo") << Box(1, 0, 0, 50);
    red_ = kit.LoadModel((dir_ / "red.mqo").string().c_str());
    ASSERT_GE(red_, 0);
    shadow_ = kit.CreateShadowMap(256, 256);
    ASSERT_GE(shadow_, 0);
    kit.SetCameraLookAt(MakeVec3(0, 0, -500), MakeVec3(0, 0, 0));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  Rgb At(int x, int y) {
    const unsigned p = kit.ReadPixel(x, y);
    return Rgb{static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xFF),
               static_cast<int>((p >> 8) & 0xFF)};
  }
  void Expect(Rgb got, Rgb want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 2) << where;
    EXPECT_NEAR(got.g, want.g, 2) << where;
    EXPECT_NEAR(got.b, want.b, 2) << where;
  }
  // Leaves a white frame with the box drawn near the camera, so that a clear which did not
  // happen would show in the next frame's colour or depth.
  void DirtyFrame() {
    kit.ClearFrame();
    kit.SetBlendMode(0, 0);
    kit.DrawRectangle(0, 0, 1000, 600, MakeColor(255, 255, 255), 1);
    kit.SetModelPosition(red_, MakeVec3(0, 0, -300));
    kit.DrawModel(red_);
    kit.PresentFrame();
    kit.SetModelPosition(red_, MakeVec3(0, 0, 0));
  }

  RealKit kit;
  fs::path dir_;
  int red_ = -1, shadow_ = -1;
};

TEST_F(FrameClearTest, EachFrameStartsFromItsClearWhateverComesFirst) {
  const unsigned sky = MakeColor(100, 50, 0);
  struct Case {
    const char* name;
    bool skyRectangle, shadowPass, blendedRectangle, partialRectangle;
    Rgb corner, centre;
  } cases[] = {
      {"clear alone reads black", false, false, false, false, {0, 0, 0}, {255, 0, 0}},
      {"sky then model", true, false, false, false, {100, 50, 0}, {255, 0, 0}},
      {"sky, shadow pass, model", true, true, false, false, {100, 50, 0}, {255, 0, 0}},
      {"shadow pass straight after the clear", false, true, false, false, {0, 0, 0}, {255, 0, 0}},
      {"additive rectangle over the sky", true, false, true, false, {200, 100, 0}, {255, 50, 0}},
      {"additive rectangle over the clear", false, false, true, false, {100, 50, 0}, {255, 50, 0}},
      {"part-screen rectangle keeps the clear elsewhere", false, false, false, true, {0, 0, 0},
       {255, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DirtyFrame();
    kit.ClearFrame();
    kit.SetBlendMode(0, 0);
    if (c.skyRectangle) kit.DrawRectangle(0, 0, 1000, 600, sky, 1);
    if (c.partialRectangle) kit.DrawRectangle(900, 500, 1000, 600, sky, 1);
    if (c.shadowPass) {
      kit.SetShadowArea(shadow_, MakeVec3(-500, -100, -500), MakeVec3(500, 100, 500));
      kit.BeginShadowMapPass(shadow_);
      kit.DrawModel(red_);
      kit.EndShadowMapPass();
      kit.UseShadowMap(0, shadow_);
    }
    kit.DrawModel(red_);  // behind where last frame's box stood: only a cleared depth shows it
    if (c.blendedRectangle) {
      kit.SetBlendMode(2, 255);
      kit.DrawRectangle(0, 0, 1000, 600, sky, 1);
      kit.SetBlendMode(0, 0);
    }
    kit.UseShadowMap(0, -1);
    Expect(At(5, 5), c.corner, "top-left corner");
    Expect(At(500, 300), c.centre, "centre (the box)");
    if (c.partialRectangle) Expect(At(950, 550), {100, 50, 0}, "the small rectangle");
    kit.PresentFrame();
  }
}

// Nothing drawn at all: what is shown and read back is the clear's black.
TEST_F(FrameClearTest, AnEmptyFrameIsBlack) {
  DirtyFrame();
  kit.ClearFrame();
  kit.PresentFrame();
  Expect(At(500, 300), {0, 0, 0}, "centre after an empty frame");
  Expect(At(5, 595), {0, 0, 0}, "corner after an empty frame");
}

}  // namespace
