// The real kit's images, rectangles and blend modes, read back from the back buffer.
#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/frame_state.h"
#include "platform/real_kit.h"
#include "test_kit.h"
#include "fixtures.h"
#include "platform/render/render2d.h"

namespace {

namespace fs = std::filesystem;

struct Rgba {
  int r, g, b, a;
};

// Writes a PNG whose pixels come from the function, through SDL_image.
void WritePng(const fs::path& path, int w, int h, const std::function<Rgba(int, int)>& pixel) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < w; ++x) {
      const Rgba p = pixel(x, y);
      row[x * 4 + 0] = static_cast<uint8_t>(p.r);
      row[x * 4 + 1] = static_cast<uint8_t>(p.g);
      row[x * 4 + 2] = static_cast<uint8_t>(p.b);
      row[x * 4 + 3] = static_cast<uint8_t>(p.a);
    }
  }
  ASSERT_EQ(IMG_SavePNG(s, path.string().c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
}

// The whole back buffer at once (ReadPixel reads the frame for every pixel it returns).
struct Frame {
  std::vector<uint8_t> px;  // rows top first, RGBA
  Rgba at(int x, int y) const {
    const uint8_t* p = &px[(static_cast<size_t>(599 - y) * 1000 + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
  }
};

Frame GrabPicture(RealKit& kit) {
  kit.frame()->PrepareToDraw();  // the kit's own reads carry out the frame's clear first
  Frame f;
  f.px.resize(1000 * 600 * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 1000, 600, GL_RGBA, GL_UNSIGNED_BYTE, f.px.data());
  return f;
}

std::string Str(Rgba c) {
  char text[40];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
  return text;
}

bool Near(Rgba got, Rgba want, int tolerance = 3) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance;
}

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kGreen{0, 255, 0, 255};

class Real2D : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tesvari_2d_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(StartTestKit(kit), 0) << "no GL 3.3 context; run under xvfb-run";
    kit.ClearFrame();
  }
  void TearDown() override { fs::remove_all(dir); }

  int Load(const std::string& name, int w, int h, const std::function<Rgba(int, int)>& pixel) {
    WritePng(dir / name, w, h, pixel);
    return kit.LoadImage((dir / name).string().c_str(), 0);
  }

  Frame Grab() { return GrabPicture(kit); }

  fs::path dir;
  RealKit kit;
};

TEST_F(Real2D, OpaqueImagesArePlacedByTheirCentre) {
  // 20 x 10, red with one green pixel at its top-left corner; and 5 x 3 (odd sizes) in blue.
  const int even = Load("even.png", 20, 10, [](int x, int y) {
    return x == 0 && y == 0 ? kGreen : kRed;
  });
  const int odd = Load("odd.png", 5, 3, [](int, int) { return kBlue; });
  ASSERT_GE(even, 1);
  ASSERT_GE(odd, 1);
  kit.SetBlendMode(kBlendNone, 0);
  kit.DrawImageRotated(100, 50, 1.0, 0.0, even, 1, 0);
  kit.DrawImageRotated(300, 300, 1.0, 0.0, odd, 1, 0);
  const Frame f = Grab();
  // The kit's own read-back agrees with the whole-frame grab used below.
  EXPECT_EQ(kit.ReadPixel(100, 50) >> 8, 0xFF0000u);
  EXPECT_EQ(kit.ReadPixel(90, 45) >> 8, 0x00FF00u);
  EXPECT_EQ(kit.ReadPixel(89, 45) >> 8, 0u);

  // Every pixel around each image: inside the exact box it is the image, outside black.
  for (int y = 35; y < 65; ++y) {
    for (int x = 80; x < 120; ++x) {
      const bool inside = x >= 90 && x < 110 && y >= 45 && y < 55;
      const Rgba want = !inside ? kBlack : (x == 90 && y == 45 ? kGreen : kRed);
      ASSERT_TRUE(Near(f.at(x, y), want)) << "at " << x << "," << y << ": " << Str(f.at(x, y));
    }
  }
  for (int y = 290; y < 310; ++y) {
    for (int x = 290; x < 310; ++x) {
      const bool inside = x >= 298 && x <= 302 && y >= 299 && y <= 301;  // middle pixel at 300
      ASSERT_TRUE(Near(f.at(x, y), inside ? kBlue : kBlack)) << "at " << x << "," << y;
    }
  }
}

TEST_F(Real2D, ScaleTurnAndMirror) {
  // 20 x 10: the left half red, the right half blue.
  const int image = Load("halves.png", 20, 10, [](int x, int) { return x < 10 ? kRed : kBlue; });
  ASSERT_GE(image, 1);
  struct Probe {
    int dx, dy;
    Rgba want;
  };
  struct Case {
    const char* what;
    double scale, angle;
    int mirror;
    std::vector<Probe> probes;  // relative to the centre
  };
  const double quarter = 3.14159265358979 / 2;
  const std::vector<Case> cases = {
      {"scale 2: 40 x 20", 2.0, 0.0, 0,
       {{-18, 0, kRed}, {18, 0, kBlue}, {-18, -9, kRed}, {18, 9, kBlue}, {-22, 0, kBlack},
        {22, 0, kBlack}, {0, -12, kBlack}, {0, 12, kBlack}}},
      {"scale 0.5: 10 x 5", 0.5, 0.0, 0,
       {{-3, 0, kRed}, {3, 0, kBlue}, {-7, 0, kBlack}, {7, 0, kBlack}, {0, -4, kBlack}}},
      // Clockwise on screen: the right side swings down.
      {"quarter turn clockwise", 2.0, quarter, 0,
       {{0, 15, kBlue}, {0, -15, kRed}, {15, 0, kBlack}, {-15, 0, kBlack}, {0, 23, kBlack}}},
      {"quarter turn back", 2.0, -quarter, 0, {{0, 15, kRed}, {0, -15, kBlue}, {15, 0, kBlack}}},
      {"half turn", 1.0, 2 * quarter, 0, {{-6, 0, kBlue}, {6, 0, kRed}}},
      {"mirrored", 2.0, 0.0, 1, {{-18, 0, kBlue}, {18, 0, kRed}}},
      {"mirrored and turned", 2.0, quarter, 1, {{0, 15, kRed}, {0, -15, kBlue}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const int cx = 100 + static_cast<int>(i % 5) * 180, cy = 150 + static_cast<int>(i / 5) * 200;
    kit.DrawImageRotated(cx, cy, cases[i].scale, cases[i].angle, image, 1, cases[i].mirror);
  }
  const Frame f = Grab();
  for (size_t i = 0; i < cases.size(); ++i) {
    const int cx = 100 + static_cast<int>(i % 5) * 180, cy = 150 + static_cast<int>(i / 5) * 200;
    for (const Probe& p : cases[i].probes) {
      const Rgba got = f.at(cx + p.dx, cy + p.dy);
      EXPECT_TRUE(Near(got, p.want, 40))
          << cases[i].what << ": at (" << p.dx << ", " << p.dy << ") " << Str(got);
    }
  }
}

// Unscaled and unturned, each pixel is one texel, exactly: noise of odd and even sizes, plain
// and mirrored, with no neighbour's colour mixed in.
TEST_F(Real2D, UnscaledImagesAreTheirTexelsExactly) {
  auto noise = [](int x, int y) {
    const unsigned h = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u);
    return Rgba{static_cast<int>(h & 0xFF), static_cast<int>((h >> 8) & 0xFF),
                static_cast<int>((h >> 16) & 0xFF), 255};
  };
  struct Case {
    int w, h, x, y, mirror;
  };
  const Case cases[] = {{33, 17, 200, 200, 0}, {40, 24, 400, 200, 0}, {33, 17, 600, 200, 1}};
  for (const Case& c : cases) {
    const int image = Load("noise" + std::to_string(c.w) + ".png", c.w, c.h, noise);
    ASSERT_GE(image, 1);
    kit.DrawImageRotated(c.x, c.y, 1.0, 0.0, image, 0, c.mirror);
  }
  const Frame f = Grab();
  for (const Case& c : cases) {
    const int left = c.x - c.w / 2, top = c.y - c.h / 2;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const Rgba want = noise(c.mirror ? c.w - 1 - x : x, y);
        const Rgba got = f.at(left + x, top + y);
        ASSERT_TRUE(Near(got, want, 0)) << c.w << "x" << c.h << (c.mirror ? " mirrored" : "")
                                        << " texel " << x << "," << y << ": " << Str(got)
                                        << " for " << Str(want);
      }
    }
  }
}

// Where the 2D screen is drawn smaller than itself (a picture of half its size), an unscaled
// image is not 1:1 on the pixels and keeps its filtering: a checkerboard of single texels
// becomes grey, not a pattern of its own texels.
TEST_F(Real2D, UnscaledImagesOnASmallerViewportStayFiltered) {
  const int image = Load("checker.png", 40, 40, [](int x, int y) {
    return (x + y) % 2 == 0 ? Rgba{255, 255, 255, 255} : kBlack;
  });
  ASSERT_GE(image, 1);
  kit.frame()->DrawInto(0, 500, 300);
  kit.DrawImageRotated(200, 200, 1.0, 0.0, image, 0, 0);
  kit.frame()->DrawInto(0, 1000, 600);
  const Frame f = Grab();
  // The screen's (200, 200) lands at (100, 400) of the picture, the image 20 x 20 round it.
  for (int y = 395; y < 405; ++y) {
    for (int x = 95; x < 105; ++x) {
      const Rgba c = f.at(x, y);
      ASSERT_TRUE(c.r > 60 && c.r < 195) << "at " << x << "," << y << ": " << Str(c);
    }
  }
}

TEST_F(Real2D, TransparencyFlagHonoursOrIgnoresTheAlpha) {
  // 30 x 10: the left 15 columns fully transparent (stored as blue), the rest opaque green.
  const int image = Load("cut.png", 30, 10, [](int x, int) {
    return x < 15 ? Rgba{0, 0, 255, 0} : kGreen;
  });
  ASSERT_GE(image, 1);
  kit.DrawRectangle(0, 0, 1000, 600, MakeColor(255, 255, 255), 1);
  kit.DrawImageRotated(100, 100, 1.0, 0.0, image, 1, 0);
  kit.DrawImageRotated(100, 200, 1.0, 0.0, image, 0, 0);
  const Frame f = Grab();
  EXPECT_TRUE(Near(f.at(90, 100), Rgba{255, 255, 255, 255})) << Str(f.at(90, 100));
  EXPECT_TRUE(Near(f.at(110, 100), kGreen));
  EXPECT_TRUE(Near(f.at(90, 200), kBlue)) << "transparency 0 draws the stored colour";
  EXPECT_TRUE(Near(f.at(110, 200), kGreen));
}

// Transparent pixels next to a shape take its colour, so a shape drawn larger fades out at its
// edges in its own colour instead of darkening towards the black stored in the clear pixels.
TEST_F(Real2D, ScaledShapesFadeOutInTheirOwnColour) {
  const int image = Load("dot.png", 8, 8, [](int x, int y) {
    return (x == 3 || x == 4) && (y == 3 || y == 4) ? kRed : Rgba{0, 0, 0, 0};
  });
  ASSERT_GE(image, 1);
  kit.DrawRectangle(0, 0, 1000, 600, MakeColor(255, 255, 255), 1);
  kit.DrawImageRotated(300, 300, 20.0, 0.0, image, 1, 0);
  const Frame f = Grab();
  int edge = 0;
  for (int y = 220; y < 380; ++y) {
    for (int x = 220; x < 380; ++x) {
      const Rgba c = f.at(x, y);
      ASSERT_GE(c.r, 250) << "darker at " << x << "," << y << ": " << Str(c);
      ASSERT_LE(std::abs(c.g - c.b), 2) << x << "," << y << ": " << Str(c);
      edge += c.g > 20 && c.g < 235;
    }
  }
  EXPECT_GT(edge, 100) << "no faded edge was drawn";
}

TEST_F(Real2D, BlendModesOverAKnownBackground) {
  const Rgba bg{200, 100, 50, 255};
  const Rgba src{100, 50, 250, 255};
  const int opaque = Load("opaque.png", 16, 16, [&](int, int) { return src; });
  const int half = Load("half.png", 16, 16, [&](int, int) { return Rgba{src.r, src.g, src.b, 128}; });
  ASSERT_GE(opaque, 1);
  ASSERT_GE(half, 1);
  auto mix = [](Rgba a, Rgba b, double t) {
    return Rgba{static_cast<int>(std::lround(a.r + (b.r - a.r) * t)),
                static_cast<int>(std::lround(a.g + (b.g - a.g) * t)),
                static_cast<int>(std::lround(a.b + (b.b - a.b) * t)), 255};
  };
  auto add = [](Rgba a, Rgba b, double t) {
    auto c = [t](int x, int y) { return std::min(255, static_cast<int>(std::lround(x + y * t))); };
    return Rgba{c(a.r, b.r), c(a.g, b.g), c(a.b, b.b), 255};
  };
  const Rgba inverted{255 - src.r, 255 - src.g, 255 - src.b, 255};
  const double h = 128 / 255.0;
  struct Case {
    const char* what;
    int mode, parameter, image;
    Rgba want;
  };
  const std::vector<Case> cases = {
      {"none", 0, 0, opaque, src},
      {"none keeps the image's own alpha", 0, 255, half, mix(bg, src, h)},
      {"unknown mode draws as none", 7, 3, opaque, src},
      {"alpha 128 gives half", 1, 128, opaque, mix(bg, src, h)},
      {"alpha 255 of a half-transparent image gives half", 1, 255, half, mix(bg, src, h)},
      {"alpha 128 of a half-transparent image gives a quarter", 1, 128, half,
       mix(bg, src, h * h)},
      {"alpha above 255 is clamped", 1, 400, opaque, src},
      {"alpha below 0 is clamped", 1, -20, opaque, bg},
      {"additive adds", 2, 255, opaque, add(bg, src, 1.0)},
      {"additive at 128 adds half", 2, 128, opaque, add(bg, src, h)},
      {"additive honours the alpha", 2, 255, half, add(bg, src, h)},
      {"additive at 0 adds nothing", 2, 0, opaque, bg},
      {"inverted", 10, 255, opaque, inverted},
      {"inverted at 128 is half way", 10, 128, opaque, mix(bg, inverted, h)},
      {"inverted honours the alpha", 10, 255, half, mix(bg, inverted, h)},
  };
  kit.SetBlendMode(kBlendNone, 0);
  kit.DrawRectangle(0, 0, 1000, 600, MakeColor(bg.r, bg.g, bg.b), 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    kit.SetBlendMode(cases[i].mode, cases[i].parameter);
    kit.DrawImageRotated(50 + static_cast<int>(i) * 40, 100, 1.0, 0.0, cases[i].image, 1, 0);
  }
  // The mode stays in force for rectangles too.
  kit.SetBlendMode(kBlendAlpha, 128);
  kit.DrawRectangle(40, 200, 60, 220, MakeColor(0, 0, 0), 1);
  kit.SetBlendMode(kBlendAdd, 255);
  kit.DrawRectangle(80, 200, 100, 220, MakeColor(0, 200, 0), 1);
  const Frame f = Grab();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Rgba got = f.at(50 + static_cast<int>(i) * 40, 100);
    EXPECT_TRUE(Near(got, cases[i].want))
        << cases[i].what << ": got " << Str(got) << ", want " << Str(cases[i].want);
  }
  EXPECT_TRUE(Near(f.at(50, 210), mix(bg, kBlack, h))) << Str(f.at(50, 210));
  EXPECT_TRUE(Near(f.at(90, 210), Rgba{200, 255, 50, 255})) << Str(f.at(90, 210));
}

TEST_F(Real2D, RectanglesFilledAndFramed) {
  kit.DrawRectangle(10, 10, 30, 20, MakeColor(0, 255, 0), 1);
  kit.DrawRectangle(70, 30, 50, 10, MakeColor(255, 0, 0), 0);  // corners in either order
  kit.DrawRectangle(100, 10, 100, 40, MakeColor(0, 0, 255), 1);  // empty: nothing
  const Frame f = Grab();
  for (int y = 5; y < 35; ++y) {
    for (int x = 5; x < 110; ++x) {
      Rgba want = kBlack;
      if (x >= 10 && x < 30 && y >= 10 && y < 20) want = kGreen;
      const bool inBox = x >= 50 && x < 70 && y >= 10 && y < 30;
      const bool onEdge = x == 50 || x == 69 || y == 10 || y == 29;
      if (inBox && onEdge) want = kRed;
      ASSERT_TRUE(Near(f.at(x, y), want)) << "at " << x << "," << y << ": " << Str(f.at(x, y));
    }
  }
}

// The 3D pass may leave depth testing, depth writes, culling, a scissor box and a colour mask
// behind; 2D drawing sets its own state and never touches the depth buffer.
TEST_F(Real2D, DrawsWhateverStateThe3DPassLeftAndKeepsTheDepth) {
  const int image = Load("red.png", 40, 40, [](int, int) { return kRed; });
  ASSERT_GE(image, 1);
  kit.frame()->PrepareToDraw();  // the frame's clear comes before the 3D pass
  glDepthMask(GL_TRUE);
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_NEVER);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT_AND_BACK);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glUseProgram(0);
  glBindVertexArray(0);
  glDisable(GL_BLEND);

  kit.DrawImageRotated(500, 300, 1.0, 0.0, image, 1, 0);
  kit.DrawRectangle(600, 300, 620, 320, MakeColor(0, 0, 255), 1);
  glDisable(GL_SCISSOR_TEST);
  const Frame f = Grab();
  EXPECT_TRUE(Near(f.at(500, 300), kRed)) << Str(f.at(500, 300));
  EXPECT_TRUE(Near(f.at(610, 310), kBlue)) << Str(f.at(610, 310));
  float depth = 0;
  glReadPixels(500, 300, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_NEAR(depth, 0.25f, 1e-3) << "2D drawing wrote depth";
}

// Drawing goes to the frame's picture, wherever that is and whatever is bound, so the picture
// can be drawn offscreen.
TEST_F(Real2D, DrawsIntoTheFramesPicture) {
  const int image = Load("blue.png", 20, 20, [](int, int) { return kBlue; });
  ASSERT_GE(image, 1);
  GLuint texture = 0, fbo = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1000, 600, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 1000, 600);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  kit.frame()->DrawInto(fbo, 1000, 600);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);  // not where the frame's picture is
  kit.DrawRectangle(100, 100, 120, 110, MakeColor(255, 0, 0), 1);
  kit.DrawImageRotated(300, 300, 1.0, 0.0, image, 0, 0);
  kit.frame()->DrawInto(0, 1000, 600);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  uint8_t px[4] = {}, imagePx[4] = {};
  glReadPixels(110, 600 - 1 - 105, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glReadPixels(300, 600 - 1 - 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, imagePx);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(imagePx[2], 255) << "the image is not in the offscreen picture";
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &texture);
  EXPECT_EQ(kit.ReadPixel(110, 105) >> 8, 0u) << "the back buffer was drawn on";
  EXPECT_EQ(kit.ReadPixel(300, 300) >> 8, 0u) << "the back buffer was drawn on";
}

TEST_F(Real2D, MissingAndBrokenFilesAndInvalidHandlesDoNothing) {
  std::ofstream(dir / "garbage.png") << "\x89PNG\r\n\x1a\nthis is not a png at all";
  std::ofstream(dir / "empty.png");
  WritePng(dir / "whole.png", 64, 64, [](int, int) { return kRed; });
  {
    // A PNG cut off half way through its pixels.
    std::ifstream in(dir / "whole.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(dir / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  for (const char* name : {"missing.png", "garbage.png", "empty.png", "cut.png"}) {
    EXPECT_EQ(kit.LoadImage((dir / name).string().c_str(), 0), -1) << name;
  }
  EXPECT_EQ(kit.LoadImage(dir.string().c_str(), 0), -1) << "a folder";
  EXPECT_EQ(kit.LoadImage(nullptr, 0), -1);

  const int good = kit.LoadImage((dir / "whole.png").string().c_str(), 0);
  ASSERT_GE(good, 1);
  for (int handle : {-1, 0, good + 1, 1 << 30}) {
    kit.DrawImageRotated(500, 300, 1.0, 0.0, handle, 1, 0);
  }
  kit.DrawImageRotated(500, 300, NAN, 0.0, good, 1, 0);
  kit.DrawImageRotated(500, 300, 1.0, INFINITY, good, 1, 0);
  const Frame f = Grab();
  for (int y = 0; y < 600; y += 7) {
    for (int x = 0; x < 1000; x += 7) {
      ASSERT_TRUE(Near(f.at(x, y), kBlack, 0)) << "drawn at " << x << "," << y;
    }
  }
}

// Without a GL context nothing can be loaded or drawn, and nothing crashes.
TEST(Real2DWithoutGL, EveryCallIsHarmless) {
  RealKit kit;
  EXPECT_EQ(kit.LoadImage(DATA_DIR "/dataQV/title2.png", 0), -1);
  kit.DrawImageRotated(10, 10, 1.0, 0.0, 1, 1, 0);
  kit.SetBlendMode(kBlendAdd, 255);
  kit.DrawRectangle(0, 0, 1000, 600, MakeColor(255, 255, 255), 1);
  const int font = kit.CreateFontToHandle("Meiryo UI", 18, 2, 3, -1, -1, 0, -1);
  EXPECT_EQ(font, -1);
  kit.DrawFormattedText(10, 10, MakeColor(255, 255, 255), font, "%d", 5);
  EXPECT_EQ(kit.MeasureFormattedText(font, "%d", 5), 0);
  EXPECT_EQ(kit.ReadPixel(0, 0), 0u);
}

// Real PNG files from elsewhere: every one loads at its stored size or is refused with -1.
using Real2DFixtures = Real2D;

TEST_F(Real2DFixtures, RealFilesLoadAtTheirSizeOrAreRefused) {
  SKIP_WITHOUT_FIXTURES();
  Render2D render2d(*kit.frame());  // the kit's own part, asked for sizes directly
  int files = 0;
  for (const auto& entry : fs::directory_iterator(FixturesDir() + "/png")) {
    const std::string path = entry.path().string();
    const std::string name = entry.path().filename().string();
    ++files;
    // The stored size, from the IHDR chunk (after the 8-byte signature and a chunk header).
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const int storedW = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
    const int storedH = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
    const bool cgbi = name.find("cgbi") != std::string::npos;

    const int handle = kit.LoadImage(path.c_str(), 0);
    const int own = render2d.LoadImage(path);
    EXPECT_EQ(handle == -1, own == -1) << name;
    if (cgbi) {
      // Apple's altered PNG: refused, or at least read without harm.
      kit.DrawImageRotated(500, 300, 1.0, 0.3, handle, 1, 0);
      continue;
    }
    ASSERT_GE(handle, 1) << name << " was refused";
    int w = 0, h = 0;
    ASSERT_TRUE(render2d.ImageSize(own, w, h)) << name;
    EXPECT_EQ(w, storedW) << name;
    EXPECT_EQ(h, storedH) << name;
    kit.DrawImageRotated(500, 300, 1.5, 0.3, handle, 1, 1);
  }
  EXPECT_GE(files, 7);
}

// An interlaced image with an alpha channel, drawn over white and over black.
TEST_F(Real2DFixtures, InterlacedImageKeepsItsAlpha) {
  SKIP_WITHOUT_FIXTURES();
  const std::string path = FixturesDir() + "/png/pngsuite_basi6a08_rgba8_adam7.png";
  const int handle = kit.LoadImage(path.c_str(), 0);
  ASSERT_GE(handle, 1);
  kit.DrawRectangle(0, 0, 1000, 600, MakeColor(255, 255, 255), 1);
  kit.DrawImageRotated(500, 300, 1.0, 0.0, handle, 1, 0);
  const Frame over = Grab();
  kit.DrawRectangle(0, 0, 1000, 600, MakeColor(0, 0, 0), 1);
  kit.DrawImageRotated(500, 300, 1.0, 0.0, handle, 1, 0);
  const Frame overBlack = Grab();
  // Where the image is partly clear the two backgrounds show through differently; an image
  // drawn solid would look the same over both.
  int differ = 0;
  for (int y = 284; y < 316; ++y) {
    for (int x = 484; x < 516; ++x) differ += Near(over.at(x, y), overBlack.at(x, y), 2) ? 0 : 1;
  }
  EXPECT_GT(differ, 100);
}

}  // namespace
