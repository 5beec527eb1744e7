// image_files_test.cpp -- the generated PNGs: decoded by the game's own image loader, sized to
// fit where the game draws them, clean transparent backgrounds for the additive blend, and a
// steering wheel that stays visible when drawn inverted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/readers/image_file.h"
#include "test_files.h"
#include "tools/datagen/png_writer.h"
#include "tools/datagen/stroke_font.h"

namespace {

RgbaImage Load(const std::string& name) {
  RgbaImage image;
  EXPECT_TRUE(LoadRgbaImage(datagen_test::GeneratedDir() + "/" + name, image)) << name;
  return image;
}

const uint8_t* Pixel(const RgbaImage& im, int x, int y) { return &im.pixels[(y * im.width + x) * 4]; }

// Where the game draws each image (its centre) and at what scale; all but the wheel additively.
struct Placement {
  const char* name;
  int x, y;
  double scale;
  bool additive;
};

const Placement kPlacements[] = {
    {"title2.png", 500, 210, 1.0, true}, {"enter.png", 500, 420, 1.0, true},
    {"bret.png", 500, 480, 1.0, true},   {"pause.png", 500, 300, 1.0, true},
    {"ready.png", 500, 180, 1.0, true},  {"go.png", 500, 180, 1.0, true},
    {"col.png", 700, 180, 0.8, true},    {"handle.png", 150, 480, 0.2, false},
    {"s.png", 300, 510, 1.0, true},      {"s.png", 720, 510, 1.0, true},
    {"l.png", 900, 300, 1.0, true},      {"c.png", 898, 500, 1.0, true},
    {"c.png", 898, 100, 1.0, true},      {"1g.png", 800, 510, 1.0, true},
    {"2g.png", 800, 510, 1.0, true},     {"3g.png", 800, 510, 1.0, true},
};

TEST(ImageFiles, FitTheScreenWhereTheGameDrawsThem) {
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.name);
    RgbaImage im = Load(p.name);
    ASSERT_GT(im.width, 0);
    double halfW = im.width * p.scale / 2, halfH = im.height * p.scale / 2;
    EXPECT_GE(p.x - halfW, 0);
    EXPECT_LE(p.x + halfW, 1000);
    EXPECT_GE(p.y - halfH, 0);
    EXPECT_LE(p.y + halfH, 600);
    // Something is drawn, and the edges are clear so that no hard rectangle shows.
    int opaque = 0, edge = 0;
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) {
        uint8_t a = Pixel(im, x, y)[3];
        opaque += a > 128;
        if ((x == 0 || y == 0 || x == im.width - 1 || y == im.height - 1) && a > 64) ++edge;
      }
    EXPECT_GT(opaque, 20);
    if (std::string(p.name) != "s.png") {
      EXPECT_EQ(edge, 0);
    }
  }
}

TEST(ImageFiles, AdditiveImagesAreBrightOnTransparentBlack) {
  for (const Placement& p : kPlacements) {
    if (!p.additive) continue;
    SCOPED_TRACE(p.name);
    RgbaImage im = Load(p.name);
    int hidden = 0, bright = 0;
    for (int i = 0; i < im.width * im.height; ++i) {
      const uint8_t* px = &im.pixels[i * 4];
      if (px[3] == 0) hidden += (px[0] | px[1] | px[2]) != 0;
      if (px[3] > 200 && std::max({px[0], px[1], px[2]}) > 200) ++bright;
    }
    EXPECT_EQ(hidden, 0) << "transparent pixels carry no colour";
    EXPECT_GT(bright, 10) << "black adds nothing: the image must be bright to show";
  }
}

TEST(ImageFiles, SteeringWheelHasLightAndDarkPartsSoItShowsInverted) {
  RgbaImage im = Load("handle.png");
  int opaque = 0, light = 0, dark = 0;
  for (int i = 0; i < im.width * im.height; ++i) {
    const uint8_t* px = &im.pixels[i * 4];
    if (px[3] < 250) continue;
    ++opaque;
    int luma = (px[0] * 3 + px[1] * 6 + px[2]) / 10;
    light += luma > 180;
    dark += luma < 60;
  }
  ASSERT_GT(opaque, 0);
  // Inverted, the light rim turns dark (shows on a white sky) and the dark edge turns light
  // (shows on a black sky).
  EXPECT_GT(light, opaque / 4);
  EXPECT_GT(dark, opaque / 10);
  // The centre is the hub and the corners are empty, so the image turns about its middle.
  EXPECT_GT(Pixel(im, im.width / 2, im.height / 2)[3], 200);
  EXPECT_EQ(Pixel(im, 0, 0)[3], 0);
  // The top marker breaks the symmetry, so a turn is visible.
  const uint8_t* top = Pixel(im, im.width / 2, 30);
  const uint8_t* bottom = Pixel(im, im.width / 2, im.height - 30);
  EXPECT_NE(std::abs(top[0] - bottom[0]) + std::abs(top[2] - bottom[2]), 0);
}

TEST(ImageFiles, ProgressColumnMarksStartAndFinish400PixelsApart) {
  RgbaImage im = Load("l.png");
  ASSERT_EQ(im.height % 2, 0) << "an even height keeps the marks on whole pixels";
  // Drawn centred on y = 300: start (screen y 500) and finish (y 100) are 200 px either side.
  int startRow = im.height / 2 + 200, finishRow = im.height / 2 - 200;
  auto litAcross = [&](int row) {
    int lit = 0;
    for (int x = 0; x < im.width; ++x) lit += Pixel(im, x, row)[3] > 128;
    return lit;
  };
  EXPECT_GE(litAcross(startRow), 20) << "a wide start mark";
  EXPECT_GE(litAcross(finishRow - 6), 10) << "the finish flag";
  EXPECT_LE(litAcross(im.height / 2 + 100), 4) << "a plain stretch of the column";
  EXPECT_LE(litAcross(0), 0);
  EXPECT_LE(litAcross(im.height - 1), 0);
}

TEST(PngWriter, RoundTripsThroughTheGamesImageLoader) {
  // Flat areas, gradients and noise exercise every filter, long matches and literals.
  const int w = 67, h = 45;
  std::vector<uint8_t> rgba(w * h * 4);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &rgba[(y * w + x) * 4];
      seed = seed * 1103515245u + 12345u;
      uint8_t value[4] = {0, 0, 0, 0};
      if (y >= 15 && y < 30) {
        value[0] = x * 3, value[1] = y * 5, value[2] = 255 - x, value[3] = 255;
      } else if (y >= 30) {
        value[0] = seed >> 24, value[1] = seed >> 16, value[2] = seed >> 8, value[3] = seed >> 3;
      }
      std::copy(value, value + 4, px);
    }
  std::string path = datagen_test::GeneratedDir() + "/roundtrip.png.tmp";
  std::vector<uint8_t> png = datagen::EncodePng(w, h, rgba);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  RgbaImage back;
  ASSERT_TRUE(LoadRgbaImage(path, back));
  std::remove(path.c_str());
  EXPECT_EQ(back.width, w);
  EXPECT_EQ(back.height, h);
  EXPECT_TRUE(back.pixels == rgba);
  EXPECT_LT(png.size(), rgba.size()) << "compressed";
}

TEST(StrokeFont, CoversEveryTextTheImagesUse) {
  for (const char* text : {"Tesvari", "~KESTIL~", "PRESS ENTER", "PRESS BACKSPACE",
                           "RETURN TO TITLE", "PAUSE", "PRESS ESC TO RESUME", "READY", "GO!",
                           "HIT!", "GEAR", "1", "2", "3"})
    EXPECT_TRUE(datagen::FontCovers(text)) << text;
  EXPECT_FALSE(datagen::FontCovers("\x7f"));
  datagen::TextStyle style;
  EXPECT_GT(datagen::TextWidth("WW", style), datagen::TextWidth("W", style));
}

}  // namespace
