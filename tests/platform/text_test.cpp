// The real kit's fonts and texts: faces and their stand-ins, outline, measuring, Japanese
// glyphs from Shift-JIS, colour, and the text cache.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/texts.h"
#include "platform/real_kit.h"
#include "platform/render/frame_state.h"
#include "test_kit.h"
#include "platform/render/render2d.h"
#include "platform/text/font_lookup.h"
#include "platform/text/text.h"

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The whole back buffer at once.
struct Frame {
  std::vector<uint8_t> px;
  Rgb at(int x, int y) const {
    const uint8_t* p = &px[(static_cast<size_t>(599 - y) * 1000 + x) * 4];
    return Rgb{p[0], p[1], p[2]};
  }
};

Frame GrabPicture(RealKit& kit) {
  kit.frame()->PrepareToDraw();  // as the kit's own reads draw what the frame holds back first
  Frame f;
  f.px.resize(1000 * 600 * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 1000, 600, GL_RGBA, GL_UNSIGNED_BYTE, f.px.data());
  return f;
}

// The box of pixels in [x0, x1) x [y0, y1) that differ from the background.
struct Ink {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1, count = 0;
};
Ink FindInk(const Frame& f, int x0, int y0, int x1, int y1, Rgb background) {
  Ink ink;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (f.at(x, y) == background) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      ++ink.count;
    }
  }
  return ink;
}

class RealText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartTestKit(kit), 0) << "no GL 3.3 context; run under xvfb-run";
    kit.ClearFrame();
  }
  void Fill(Rgb c) {
    kit.SetBlendMode(kBlendNone, 0);
    kit.DrawRectangle(0, 0, 1000, 600, MakeColor(c.r, c.g, c.b), 1);
  }
  Frame Grab() { return GrabPicture(kit); }
  RealKit kit;
};

// Faces are found by name; the three the game asks for stand in with what is installed here.
TEST(FontFaces, InstalledFacesAsTheyAreAndStandInsForTheGamesFaces) {
  struct Case {
    const char* face;
    bool bold, italic;
    const char* family;  // the family expected, or null for "any"
    bool fileItalic;
  };
  const Case cases[] = {
      {"Meiryo UI", false, false, "Noto Sans CJK JP", false},
      {"meiryo ui", false, false, "Noto Sans CJK JP", false},
      {"Consolas", false, false, "DejaVu Sans Mono", false},
      {"Consolas", false, true, "DejaVu Sans Mono", true},  // its oblique file
      {"Century Gothic", false, true, "URW Gothic", true},
      {"DejaVu Serif", false, false, "DejaVu Serif", false},
      {"Nimbus Sans", false, false, "Nimbus Sans", false},
      {"No Such Face At All", false, false, nullptr, false},
      {"", false, false, nullptr, false},
  };
  for (const Case& c : cases) {
    FontFace face;
    ASSERT_TRUE(FindFontFace(c.face, c.bold, c.italic, face)) << c.face;
    EXPECT_TRUE(std::filesystem::exists(face.file)) << c.face << ": " << face.file;
    if (c.family != nullptr) {
      EXPECT_EQ(face.family, c.family) << c.face;
    }
    EXPECT_EQ(face.italic, c.fileItalic) << c.face << " italic " << c.italic;
  }
  FontFace bold;
  ASSERT_TRUE(FindFontFace("Consolas", true, false, bold));
  EXPECT_TRUE(bold.bold) << bold.file;
  // An unknown face still shows Japanese.
  FontFace unknown;
  ASSERT_TRUE(FindFontFace("No Such Face At All", false, false, unknown));
  EXPECT_NE(unknown.family.find("CJK"), std::string::npos) << unknown.family;
}

// A white text with a black outline over grey: measured and drawn widths agree, so centred
// texts sit where the game puts them.
TEST_F(RealText, OutlinedWhiteTextCoversExactlyItsMeasuredWidth) {
  const int gothic = kit.CreateFontToHandle("Century Gothic", 40, 5, 3, -1, 2, 1, -1);
  const int meiryo = kit.CreateFontToHandle("Meiryo UI", 30, 5, 3, -1, -1, 0, -1);
  const int consolas = kit.CreateFontToHandle("Consolas", 12, 2, 3, -1, 2, 1, -1);
  ASSERT_GE(gothic, 1);
  ASSERT_GE(meiryo, 1);
  ASSERT_GE(consolas, 1);
  const Rgb grey{128, 128, 128};
  struct Case {
    int font, y;
    double value;
  };
  for (const Case& c : {Case{gothic, 50, 12.34}, Case{meiryo, 200, 7.5}, Case{consolas, 350, 99.0}}) {
    Fill(grey);
    const int w = kit.MeasureFormattedText(c.font, "TIME:%.2fs", c.value);
    ASSERT_GT(w, 20);
    kit.DrawFormattedText(100, c.y, MakeColor(255, 255, 255), c.font, "TIME:%.2fs", c.value);
    EXPECT_EQ(kit.MeasureFormattedText(c.font, "TIME:%.2fs", c.value), w) << "measured again";
    const Frame f = Grab();
    const Ink ink = FindInk(f, 0, c.y - 20, 1000, c.y + 100, grey);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.left, 100) << "font " << c.font;
    EXPECT_LE(ink.left, 108) << "font " << c.font;  // an italic first letter leans in
    EXPECT_LT(ink.right, 100 + w) << "font " << c.font;
    EXPECT_GE(ink.right, 100 + w - 6) << "font " << c.font << " measured " << w;
    EXPECT_GE(ink.top, c.y);
    // White glyphs and their black outline are both there.
    int white = 0, black = 0;
    for (int y = ink.top; y <= ink.bottom; ++y) {
      for (int x = ink.left; x <= ink.right; ++x) {
        white += f.at(x, y) == Rgb{255, 255, 255};
        black += f.at(x, y) == Rgb{0, 0, 0};
      }
    }
    EXPECT_GT(white, 10) << "font " << c.font;
    EXPECT_GT(black, 10) << "font " << c.font;
  }
}

// "リタイア" from its Shift-JIS bytes: four different glyphs, not four alike missing-glyph boxes.
TEST_F(RealText, JapaneseFromShiftJisShowsRealGlyphs) {
  const int font = kit.CreateFontToHandle("Meiryo UI", 50, 5, 3, -1, -1, 0, -1);
  ASSERT_GE(font, 1);
  const std::string& retired = Texts().retired;
  ASSERT_EQ(retired.size(), 8u) << "four double-byte characters";
  const int w = kit.MeasureFormattedText(font, "%s", retired.c_str());
  EXPECT_NEAR(w, 4 * 50 + 2, 12) << "four full-width glyphs and the outline";
  kit.DrawFormattedText(100, 100, MakeColor(255, 255, 255), font, "%s", retired.c_str());
  const Frame f = Grab();
  // Each glyph's cell as a bit pattern of its lit pixels.
  const int cell = (w - 2) / 4;
  std::set<std::vector<bool>> shapes;
  for (int i = 0; i < 4; ++i) {
    std::vector<bool> shape;
    int lit = 0;
    for (int y = 100; y < 170; ++y) {
      for (int x = 101 + i * cell; x < 101 + (i + 1) * cell; ++x) {
        const bool on = f.at(x, y).r > 128;
        shape.push_back(on);
        lit += on;
      }
    }
    EXPECT_GT(lit, 50) << "glyph " << i << " is empty";
    shapes.insert(shape);
  }
  EXPECT_EQ(shapes.size(), 4u) << "some glyphs look alike: missing-glyph boxes?";

  // Every Japanese text of the game converts and draws with some width.
  for (const std::string* text : {&Texts().resultTime, &Texts().outOfRanking, &Texts().timeNames[4],
                                  &Texts().codeSelectHelp, &Texts().arrowChoice}) {
    EXPECT_GT(kit.MeasureFormattedText(font, "%s", text->c_str()), 20);
  }
}

// The colour is the packed 0xRRGGBB, applied when drawn: one bitmap serves every colour.
TEST_F(RealText, TextColourIsThePackedColour) {
  const int font = kit.CreateFontToHandle("Consolas", 150, 5, 3, -1, 3, 0, -1);
  ASSERT_GE(font, 1);
  struct Case {
    unsigned color;
    Rgb want;
  };
  const Case cases[] = {{MakeColor(255, 0, 0), {255, 0, 0}},
                        {MakeColor(0, 255, 0), {0, 255, 0}},
                        {MakeColor(40, 80, 200), {40, 80, 200}}};
  for (int i = 0; i < 3; ++i) {
    kit.DrawFormattedText(50 + i * 300, 200, cases[i].color, font, "%s", "W");
  }
  // Text follows the blend mode like every 2D drawing: white at half strength over black.
  kit.SetBlendMode(kBlendAlpha, 128);
  kit.DrawFormattedText(50, 400, MakeColor(255, 255, 255), font, "%s", "W");
  kit.SetBlendMode(kBlendNone, 0);
  const Frame f = Grab();
  int half = 0;
  for (int y = 400; y < 600; ++y) {
    for (int x = 50; x < 300; ++x) {
      const Rgb c = f.at(x, y);
      half += c.r >= 126 && c.r <= 130 && c.g == c.r && c.b == c.r;
      ASSERT_LE(c.r, 130) << "drawn at full strength at " << x << "," << y;
    }
  }
  EXPECT_GT(half, 200);
  for (int i = 0; i < 3; ++i) {
    int exact = 0;
    for (int y = 200; y < 400; ++y) {
      for (int x = 50 + i * 300; x < 300 + i * 300; ++x) exact += f.at(x, y) == cases[i].want;
    }
    EXPECT_GT(exact, 200) << "colour " << std::hex << cases[i].color;
  }
}

// Texts are held back and drawn together, yet the picture is as if each had been drawn at
// once: rectangles, other blend modes and texts in between keep their order.
TEST_F(RealText, HeldBackTextsKeepTheirPlaceAmongOtherDrawings) {
  const int font = kit.CreateFontToHandle("Consolas", 40, 5, 3, 2, 3, 0, -1);
  ASSERT_GE(font, 1);
  const unsigned white = MakeColor(255, 255, 255), red = MakeColor(255, 0, 0);
  // Rendered before anything is drawn, the texts share one texture and could go in one draw.
  for (const char* text : {"Over 12.34s  --  AB", "under a blend", "added 9", "inverted", "last"}) {
    ASSERT_GT(kit.MeasureFormattedText(font, "%s", text), 0);
  }
  // Each step draws one thing; `flushEach` lets each go to GL before the next is asked for.
  const std::vector<std::function<void()>> steps = {
      [&] { kit.DrawFormattedText(20, 20, white, font, "%s", "Over 12.34s  --  AB"); },
      [&] { kit.DrawRectangle(60, 10, 160, 80, MakeColor(0, 0, 200), 1); },
      [&] { kit.DrawFormattedText(40, 30, red, font, "%s", "under a blend"); },
      [&] { kit.SetBlendMode(kBlendAlpha, 100); },
      [&] { kit.DrawRectangle(30, 25, 300, 60, MakeColor(0, 200, 0), 1); },
      [&] { kit.SetBlendMode(kBlendAdd, 200); },
      [&] { kit.DrawFormattedText(25, 50, MakeColor(0, 100, 255), font, "%s", "added 9"); },
      [&] { kit.SetBlendMode(kBlendInvert, 255); },
      [&] { kit.DrawFormattedText(200, 40, white, font, "%s", "inverted"); },
      [&] { kit.SetBlendMode(kBlendNone, 0); },
      [&] { kit.DrawFormattedText(100, 45, red, font, "%s", "last"); },
  };
  auto paint = [&](const std::vector<size_t>& order, bool flushEach) {
    Fill(Rgb{10, 20, 30});
    for (size_t i : order) {
      steps[i]();
      if (flushEach) kit.frame()->PrepareToDraw();
    }
    kit.SetBlendMode(kBlendNone, 0);
    return Grab();
  };
  std::vector<size_t> order(steps.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const Frame oneByOne = paint(order, true);
  const Frame together = paint(order, false);
  EXPECT_TRUE(together.px == oneByOne.px);
  // The order shows in the picture, so a change of it would have been seen.
  std::swap(order[0], order[1]);
  EXPECT_FALSE(paint(order, false).px == oneByOne.px);
}

// Bit 1 of the font type smooths the edges; without it every pixel is text, outline or ground.
TEST_F(RealText, AntiAliasingOnlyWhenAskedFor) {
  const int smooth = kit.CreateFontToHandle("Meiryo UI", 40, 5, 3, -1, -1, 0, -1);
  const int sharp = kit.CreateFontToHandle("Meiryo UI", 40, 5, 1, -1, -1, 0, -1);
  ASSERT_GE(smooth, 1);
  ASSERT_GE(sharp, 1);
  const Rgb grey{128, 128, 128};
  Fill(grey);
  kit.DrawFormattedText(100, 100, MakeColor(255, 255, 255), smooth, "%s", "Race 42");
  kit.DrawFormattedText(100, 300, MakeColor(255, 255, 255), sharp, "%s", "Race 42");
  const Frame f = Grab();
  auto inBetween = [&](int y0) {
    int n = 0;
    for (int y = y0; y < y0 + 60; ++y) {
      for (int x = 90; x < 400; ++x) {
        const Rgb c = f.at(x, y);
        n += !(c == grey || c == Rgb{255, 255, 255} || c == Rgb{0, 0, 0});
      }
    }
    return n;
  };
  EXPECT_GT(inBetween(100), 50);
  EXPECT_EQ(inBetween(300), 0);
}

// Italic leans right, from a real italic file or slanted by the renderer; bold is heavier.
TEST_F(RealText, ItalicLeansAndBoldIsHeavier) {
  struct Case {
    const char* face;
    int thickness, italic;
  };
  const Case cases[] = {{"Consolas", 5, 0}, {"Consolas", 5, 1}, {"Meiryo UI", 5, 0},
                        {"Meiryo UI", 5, 1}, {"Meiryo UI", 9, 0}};
  const Rgb black{0, 0, 0};
  int count[5] = {};
  double lean[5] = {};
  for (int i = 0; i < 5; ++i) {
    kit.ClearFrame();
    const int font = kit.CreateFontToHandle(cases[i].face, 120, cases[i].thickness, 2, -1, 0,
                                            cases[i].italic, -1);
    ASSERT_GE(font, 1);
    kit.DrawFormattedText(100, 100, MakeColor(255, 255, 255), font, "%s", "III");
    const Frame f = Grab();
    const Ink ink = FindInk(f, 0, 50, 1000, 300, black);
    ASSERT_GT(ink.count, 0) << cases[i].face;
    count[i] = ink.count;
    // Mean x of the top fifth of the strokes against that of the bottom fifth.
    const int band = (ink.bottom - ink.top) / 5;
    auto meanX = [&](int y0) {
      double sum = 0;
      int n = 0;
      for (int y = y0; y < y0 + band; ++y) {
        for (int x = ink.left; x <= ink.right; ++x) {
          if (!(f.at(x, y) == black)) sum += x, ++n;
        }
      }
      return n ? sum / n : 0.0;
    };
    lean[i] = meanX(ink.top) - meanX(ink.bottom - band + 1);
  }
  EXPECT_LT(std::abs(lean[0]), 3.0);
  EXPECT_GT(lean[1], 8.0) << "Consolas italic";
  EXPECT_LT(std::abs(lean[2]), 3.0);
  EXPECT_GT(lean[3], 8.0) << "Meiryo UI italic";
  EXPECT_GT(count[4], count[2] * 11 / 10) << "thickness 9 is bold";
}

TEST_F(RealText, InvalidFontsAndOddTextsDrawNothing) {
  const int font = kit.CreateFontToHandle("Meiryo UI", 18, 2, 3, -1, -1, 0, -1);
  ASSERT_GE(font, 1);
  for (int handle : {-1, 0, font + 1, 1 << 30}) {
    kit.DrawFormattedText(10, 10, MakeColor(255, 255, 255), handle, "%s", "hidden");
    EXPECT_EQ(kit.MeasureFormattedText(handle, "%s", "hidden"), 0);
  }
  EXPECT_EQ(kit.MeasureFormattedText(font, "%s", ""), 0);
  kit.DrawFormattedText(10, 10, MakeColor(255, 255, 255), font, "%s", "");
  // Bytes that are no Shift-JIS character draw as replacement marks, not as a failure.
  const char broken[] = {'\x81', '\x00'};
  EXPECT_GT(kit.MeasureFormattedText(font, "%s", broken), 0);
  const Frame f = Grab();
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 400; ++x) ASSERT_EQ(f.at(x, y), (Rgb{0, 0, 0})) << x << "," << y;
  }
  // Sizes the game never asks for still give a usable font.
  EXPECT_GE(kit.CreateFontToHandle("Consolas", 0, 5, 3, -1, -1, 0, -1), 1);
  EXPECT_GE(kit.CreateFontToHandle("Consolas", -40, 5, 3, -1, 100, 0, -1), 1);
}

// Texts are rendered once while they stay in use; the cache forgets the least recently used.
TEST_F(RealText, EachTextIsRenderedOnceWhileInUse) {
  Render2D render2d(*kit.frame());
  TextRenderer text(render2d, 4);
  const int consolas = text.CreateFont("Consolas", 12, 2, 3, 2, 1, -1);
  const int meiryo = text.CreateFont("Meiryo UI", 30, 5, 3, -1, 0, -1);
  ASSERT_GE(consolas, 1);
  ASSERT_GE(meiryo, 1);
  const BlendState blend;
  auto draw = [&](int font, const char* s) {
    text.Measure(font, s);
    text.Draw(0, 0, 0xFFFFFF, font, s, blend);
    text.Draw(0, 20, 0xFF0000, font, s, blend);  // another colour, the same bitmap
  };
  for (int frame = 0; frame < 10; ++frame) {
    draw(consolas, "No.01  -- -----");
    draw(consolas, "No.02  -- -----");
    draw(meiryo, "No.01  -- -----");  // the same text in another font is another bitmap
  }
  EXPECT_EQ(text.stats().rasterised, 3);
  EXPECT_EQ(text.stats().entries, 3u);
  EXPECT_GT(text.stats().bytes, 0u);

  draw(consolas, "No.01  -- -----");  // now the most recent; No.02 the least
  draw(consolas, "A");
  draw(consolas, "B");  // five texts for four places: No.02 goes
  EXPECT_EQ(text.stats().rasterised, 5);
  EXPECT_EQ(text.stats().entries, 4u);
  draw(consolas, "No.01  -- -----");
  EXPECT_EQ(text.stats().rasterised, 5) << "a recently used text was dropped";
  draw(consolas, "No.02  -- -----");
  EXPECT_EQ(text.stats().rasterised, 6) << "the dropped text comes back by rendering again";

  // A font made again in the place of another drops that font's texts.
  EXPECT_EQ(text.CreateFont("Consolas", 20, 2, 3, 2, 0, consolas), consolas);
  draw(consolas, "A");
  EXPECT_EQ(text.stats().rasterised, 7);
}

// Every size and style of a face shares one opened font file; each handle still draws as if
// it had the face to itself, whatever the other handles drew in between.
TEST_F(RealText, HandlesOfOneFaceDrawAsEachWouldAlone) {
  Render2D render2d(*kit.frame());
  struct Font {
    int size, thickness, fontType, outline, italic;
  };
  const Font fonts[] = {{30, 5, 3, -1, 0}, {18, 5, 3, 2, 0}, {50, 9, 1, 3, 1}, {21, 2, 2, -1, 0}};
  const char* texts[] = {"Race 12.34s", "TIME:0.00s"};
  auto create = [](TextRenderer& text, const Font& f) {
    return text.CreateFont("Meiryo UI", f.size, f.thickness, f.fontType, f.outline, f.italic, -1);
  };
  auto drawn = [&](TextRenderer& text, int font, const char* s) {
    Fill(Rgb{0, 0, 128});
    text.Draw(10, 10, 0xFFFFFF, font, s, BlendState{});
    return Grab();
  };
  std::vector<Frame> alone;  // each font with each text, in a renderer of its own
  for (const Font& f : fonts) {
    TextRenderer text(render2d);
    const int font = create(text, f);
    ASSERT_GE(font, 1);
    for (const char* s : texts) alone.push_back(drawn(text, font, s));
  }
  TextRenderer text(render2d);
  std::vector<int> handles;
  for (const Font& f : fonts) handles.push_back(create(text, f));
  for (size_t t = 0; t < 2; ++t) {
    for (size_t i = 0; i < handles.size(); ++i) {
      ASSERT_GE(handles[i], 1);
      const Frame together = drawn(text, handles[i], texts[t]);
      EXPECT_TRUE(together.px == alone[i * 2 + t].px)
          << "font " << fonts[i].size << " px, " << texts[t];
    }
  }
}

TEST_F(RealText, TheCacheStaysWithinItsMemory) {
  Render2D render2d(*kit.frame());
  TextRenderer text(render2d, 1000, 64 * 1024);
  const int font = text.CreateFont("Meiryo UI", 50, 5, 3, -1, 0, -1);
  ASSERT_GE(font, 1);
  for (int i = 0; i < 200; ++i) {
    text.Draw(0, 0, 0xFFFFFF, font, "line " + std::to_string(i), BlendState{});
    ASSERT_LE(text.stats().bytes, 64u * 1024) << "after " << i;
  }
  EXPECT_GT(text.stats().entries, 1u);
  EXPECT_LT(text.stats().entries, 200u);
}

}  // namespace
