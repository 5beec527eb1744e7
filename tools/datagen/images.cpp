// images.cpp -- every PNG of the data folder, drawn with the stroke font and shape masks.
//
// All but the steering wheel are drawn additively by the game (black adds nothing), so they are
// bright shapes on a transparent background with a soft glow. The wheel is drawn with the
// inverted-colour blend, so it pairs light and dark parts that stay visible after inversion.
#include "tools/datagen/images.h"

#include <cmath>

#include "tools/datagen/canvas.h"
#include "tools/datagen/det_math.h"
#include "tools/datagen/file_out.h"
#include "tools/datagen/png_writer.h"
#include "tools/datagen/stroke_font.h"

namespace datagen {
namespace {

bool Save(const std::string& dir, const char* name, const Canvas& canvas) {
  return WriteFileBytes(dir + "/" + name,
                        EncodePng(canvas.width(), canvas.height(), canvas.Rgba8()));
}

// Glowing text centred on (cx, cy): a blurred halo, then the letters in a vertical gradient.
void GlowText(Canvas& canvas, const std::string& text, double cx, double cy, const TextStyle& style,
              Color top, Color bottom, Color glow, int blur = 6, double glowOpacity = 0.8) {
  Mask letters(canvas.width(), canvas.height());
  StrokeTextCentered(letters, text, cx, cy, style);
  TextStyle wide = style;
  wide.weight = style.weight * 1.8 + 1.0;
  Mask halo(canvas.width(), canvas.height());
  StrokeTextCentered(halo, text, cx, cy, wide);
  // Keep the halo's own spacing: widen the strokes around the same centre line.
  halo = Blurred(halo, blur);
  canvas.Paint(halo, glow, glowOpacity);
  canvas.Paint(letters, VerticalGradient(top, bottom, cy - style.height / 2, cy + style.height / 2));
}

// Fast horizontal streaks that fade out toward one end (the logo's sense of speed).
void Streak(Canvas& canvas, double x0, double x1, double y, double halfWidth, Color color) {
  Mask line(canvas.width(), canvas.height());
  StrokeSegment(line, {x0, y}, {x1, y}, halfWidth);
  canvas.Paint(line, [=](int x, int) {
    double t = Clamp((x - x0) / (x1 - x0), 0.0, 1.0);
    double fade = t < 0.5 ? t * 2 : (1 - t) * 2;
    return Color{color.r * fade, color.g * fade, color.b * fade};
  });
}

bool TitleLogo(const std::string& dir) {
  Canvas c(760, 230);
  TextStyle big{86, 7.5, 0.18, 1.1};
  Streak(c, 20, 740, 132, 2.0, {0.3, 0.7, 1.0});
  Streak(c, 60, 700, 140, 1.2, {0.2, 0.5, 1.0});
  GlowText(c, "Tesvari", 380, 78, big, {1.0, 1.0, 1.0}, {0.35, 0.75, 1.0}, {0.1, 0.35, 1.0}, 9);
  TextStyle sub{34, 3.6, 0.18, 1.6};
  GlowText(c, "~KESTIL~", 380, 182, sub, {1.0, 0.85, 0.3}, {1.0, 0.45, 0.1}, {1.0, 0.3, 0.0}, 6);
  return Save(dir, "title2.png", c);
}

bool EnterPrompt(const std::string& dir) {
  Canvas c(460, 80);
  GlowText(c, "PRESS ENTER", 230, 40, {34, 3.4, 0.12, 1.4}, {1.0, 1.0, 0.85}, {1.0, 0.8, 0.3},
           {1.0, 0.45, 0.0});
  return Save(dir, "enter.png", c);
}

bool ReturnPrompt(const std::string& dir) {
  Canvas c(520, 100);
  GlowText(c, "PRESS BACKSPACE", 260, 32, {30, 3.2, 0.12, 1.4}, {1.0, 1.0, 0.9}, {1.0, 0.8, 0.35},
           {1.0, 0.45, 0.0});
  GlowText(c, "RETURN TO TITLE", 260, 76, {17, 2.0, 0.12, 1.5}, {0.8, 0.95, 1.0}, {0.5, 0.8, 1.0},
           {0.0, 0.4, 1.0}, 4, 0.6);
  return Save(dir, "bret.png", c);
}

bool PauseSign(const std::string& dir) {
  Canvas c(540, 220);
  // The pause symbol: two rounded bars left of the word.
  Mask bars(c.width(), c.height());
  StrokeSegment(bars, {60, 62}, {60, 128}, 11);
  StrokeSegment(bars, {96, 62}, {96, 128}, 11);
  Mask barGlow = Blurred(bars, 8);
  c.Paint(barGlow, {0.1, 0.5, 1.0}, 0.8);
  c.Paint(bars, VerticalGradient({1, 1, 1}, {0.5, 0.85, 1.0}, 50, 140));
  GlowText(c, "PAUSE", 310, 95, {76, 6.5, 0.12, 1.3}, {1, 1, 1}, {0.5, 0.85, 1.0},
           {0.1, 0.45, 1.0}, 9);
  GlowText(c, "PRESS ESC TO RESUME", 270, 186, {18, 2.0, 0.1, 1.5}, {0.9, 0.9, 0.9},
           {0.7, 0.8, 0.9}, {0.2, 0.4, 0.8}, 4, 0.5);
  return Save(dir, "pause.png", c);
}

bool ReadySign(const std::string& dir) {
  Canvas c(480, 140);
  GlowText(c, "READY", 240, 70, {84, 7.5, 0.2, 1.2}, {1.0, 1.0, 0.6}, {1.0, 0.55, 0.05},
           {1.0, 0.25, 0.0}, 9);
  return Save(dir, "ready.png", c);
}

bool GoSign(const std::string& dir) {
  Canvas c(380, 170);
  GlowText(c, "GO!", 190, 85, {110, 10, 0.2, 1.4}, {0.85, 1.0, 0.85}, {0.2, 1.0, 0.35},
           {0.0, 0.8, 0.2}, 11);
  return Save(dir, "go.png", c);
}

// The hit flash: a jagged burst, hot in the middle, with "HIT!" across it.
bool HitFlash(const std::string& dir) {
  Canvas c(320, 320);
  const double cx = 160, cy = 160;
  std::vector<Point> star;
  Random random(0xC011);
  for (int i = 0; i < 32; ++i) {
    double a = i * kPi / 16;
    double r = (i % 2 == 0) ? 140 + random.Unit() * 15 : 78 + random.Unit() * 12;
    star.push_back({cx + r * Cos(a), cy + r * Sin(a)});
  }
  Mask burst(c.width(), c.height());
  FillPolygon(burst, star);
  c.Paint(Blurred(burst, 6), {1.0, 0.25, 0.0}, 0.9);
  c.Paint(burst, [=](int x, int y) {
    double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 150.0;
    double t = Clamp(d, 0.0, 1.0);
    return Color{1.0, 0.9 - 0.7 * t, 0.5 - 0.5 * t};
  });
  GlowText(c, "HIT!", cx, cy, {62, 6.5, 0.2, 1.2}, {1, 1, 1}, {1.0, 1.0, 0.7}, {0.6, 0.1, 0.0}, 5,
           0.9);
  return Save(dir, "col.png", c);
}

// One piece of the speed bar: a slanted block; pieces sit 15 px apart.
bool SpeedPiece(const std::string& dir) {
  Canvas c(14, 28);
  Mask piece(c.width(), c.height());
  FillPolygon(piece, {{5, 2}, {13, 2}, {9, 26}, {1, 26}});
  c.Paint(piece, VerticalGradient({0.6, 1.0, 1.0}, {0.0, 0.55, 1.0}, 2, 26));
  return Save(dir, "s.png", c);
}

// The progress column: start mark at the bottom (image y 420), finish flag at the top (y 20),
// 400 px apart, a tick every tenth of the course.
bool ProgressColumn(const std::string& dir) {
  Canvas c(44, 440);
  const double x = 22, start = 420, finish = 20;
  Mask line(c.width(), c.height());
  StrokeSegment(line, {x, finish}, {x, start}, 1.6);
  for (int i = 1; i < 10; ++i) {
    double y = start - i * 40.0;
    double half = i == 5 ? 9 : 5;
    StrokeSegment(line, {x - half, y}, {x + half, y}, 1.0);
  }
  c.Paint(Blurred(line, 2), {0.2, 0.6, 1.0}, 0.7);
  c.Paint(line, {0.75, 0.9, 1.0});
  Mask startMark(c.width(), c.height());
  StrokeSegment(startMark, {x - 16, start}, {x + 16, start}, 3);
  c.Paint(Blurred(startMark, 2), {0.0, 1.0, 0.2}, 0.7);
  c.Paint(startMark, {0.4, 1.0, 0.5});
  // A chequered flag: lit squares only, black ones add nothing.
  Mask checks(c.width(), c.height());
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 6; ++col)
      if ((row + col) % 2 == 0)
        FillRect(checks, 4 + col * 6, finish - 9 + row * 6, 10 + col * 6, finish - 3 + row * 6);
  c.Paint(checks, {1, 1, 1});
  Mask edge(c.width(), c.height());
  StrokeSegment(edge, {4, finish + 9}, {40, finish + 9}, 1);
  c.Paint(edge, {1, 1, 1});
  return Save(dir, "l.png", c);
}

// The car marker on the progress column: a small top view of the car, nose up.
bool CarMarker(const std::string& dir) {
  Canvas c(26, 34);
  Mask body(c.width(), c.height());
  FillPolygon(body, {{10, 3}, {16, 3}, {19, 9}, {19, 29}, {17, 31}, {9, 31}, {7, 29}, {7, 9}});
  Mask wheels(c.width(), c.height());
  for (double wy : {11.0, 25.0}) {
    FillRect(wheels, 3, wy - 3.5, 7, wy + 3.5);
    FillRect(wheels, 19, wy - 3.5, 23, wy + 3.5);
  }
  c.Paint(Blurred(body, 2), {1.0, 0.3, 0.0}, 0.8);
  c.Paint(wheels, {0.8, 0.8, 0.8});
  c.Paint(body, VerticalGradient({1.0, 1.0, 0.4}, {1.0, 0.45, 0.1}, 3, 31));
  Mask glass(c.width(), c.height());
  FillPolygon(glass, {{10, 12}, {16, 12}, {17, 16}, {9, 16}});
  c.Paint(glass, {0.25, 0.1, 0.0});
  return Save(dir, "c.png", c);
}

// A gear indicator: a framed box with "GEAR" and the number, coloured by gear.
bool GearSign(const std::string& dir, int gear) {
  static const Color kColors[3] = {{0.3, 1.0, 0.4}, {1.0, 0.85, 0.2}, {1.0, 0.35, 0.2}};
  const Color tint = kColors[gear - 1];
  Canvas c(120, 76);
  Mask frame(c.width(), c.height());
  StrokePolyline(frame, {{14, 6}, {114, 6}, {114, 58}, {106, 70}, {6, 70}, {6, 18}, {14, 6}}, 1.8);
  c.Paint(Blurred(frame, 2), tint, 0.6);
  c.Paint(frame, {tint.r * 0.8 + 0.2, tint.g * 0.8 + 0.2, tint.b * 0.8 + 0.2});
  GlowText(c, "GEAR", 36, 39, {14, 1.7, 0.0, 1.2}, {1, 1, 1}, {0.85, 0.85, 0.85}, tint, 2, 0.4);
  std::string digit(1, static_cast<char>('0' + gear));
  GlowText(c, digit, 86, 38, {46, 5.2, 0.15, 1.0}, {1, 1, 1}, tint, tint, 4, 0.8);
  const char* names[3] = {"1g.png", "2g.png", "3g.png"};
  return Save(dir, names[gear - 1], c);
}

// The steering wheel, drawn by the game at a fifth of its size with inverted colours: a light
// rim and spokes (dark once inverted) edged in near-black (light once inverted), so it shows
// over white, black and green alike; the top marker shows which way it is turned.
bool SteeringWheel(const std::string& dir) {
  Canvas c(512, 512);
  const Point centre{256, 256};
  Mask shape(c.width(), c.height());
  FillRing(shape, centre, 238, 180);
  FillDisc(shape, centre, 70);
  for (double deg : {180.0, 0.0, 90.0}) {  // left, right and bottom spokes (y is down)
    double a = deg * kPi / 180;
    StrokeSegment(shape, centre, {centre.x + 196 * Cos(a), centre.y + 196 * Sin(a)}, 28);
  }
  Mask outline(c.width(), c.height());
  FillRing(outline, centre, 250, 168);
  FillDisc(outline, centre, 82);
  for (double deg : {180.0, 0.0, 90.0}) {
    double a = deg * kPi / 180;
    StrokeSegment(outline, {centre.x + 60 * Cos(a), centre.y + 60 * Sin(a)},
                  {centre.x + 200 * Cos(a), centre.y + 200 * Sin(a)}, 46);
  }
  c.Paint(outline, {0.06, 0.06, 0.06});
  c.Paint(shape, [&](int x, int y) {
    // A little shading across the rim keeps it from looking flat.
    double t = Clamp((y - 12.0) / 488.0, 0.0, 1.0) * 0.25 + Clamp((x - 12.0) / 488.0, 0.0, 1.0) * 0.05;
    return Color{0.95 - t, 0.95 - t, 0.95 - t};
  });
  Mask marker(c.width(), c.height());
  FillPolygon(marker, {{240, 14}, {272, 14}, {270, 80}, {242, 80}});
  marker.Multiply(shape);
  c.Paint(marker, {0.0, 0.75, 1.0});
  Mask hub(c.width(), c.height());
  FillRing(hub, centre, 50, 38);
  c.Paint(hub, {0.15, 0.15, 0.15});
  return Save(dir, "handle.png", c);
}

}  // namespace

bool WriteImages(const std::string& dir) {
  bool ok = TitleLogo(dir);
  ok = EnterPrompt(dir) && ok;
  ok = ReturnPrompt(dir) && ok;
  ok = PauseSign(dir) && ok;
  ok = ReadySign(dir) && ok;
  ok = GoSign(dir) && ok;
  ok = HitFlash(dir) && ok;
  ok = SpeedPiece(dir) && ok;
  ok = ProgressColumn(dir) && ok;
  ok = CarMarker(dir) && ok;
  for (int gear = 1; gear <= 3; ++gear) ok = GearSign(dir, gear) && ok;
  ok = SteeringWheel(dir) && ok;
  return ok;
}

}  // namespace datagen
