// render2d.cpp -- images and rectangles as textured quads in one small shader; the text
// bitmaps' part is in render2d_coverage.cpp.
#include "platform/render/render2d.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/render/frame_state.h"
#include "platform/render/gl_checks.h"
#include "platform/render/gl_util.h"
#include "platform/render/pass_state.h"
#include "platform/readers/image_file.h"

namespace {

// Screen pixels straight to clip space, whatever the viewport's own size: the 2D pass always
// describes the 1000 x 600 screen. The quad's corners come as uniforms, so a draw uploads no
// vertex buffer (cheaper per text line under software GL).
const char* kVertexShader = R"(#version 330 core
uniform vec4 uCorners[4];  // x, y in screen pixels; u, v
uniform vec2 uScreen;
out vec2 vUv;
void main() {
  vec4 corner = uCorners[gl_VertexID];
  vUv = corner.zw;
  gl_Position = vec4(corner.x * 2.0 / uScreen.x - 1.0, 1.0 - corner.y * 2.0 / uScreen.y, 0.0, 1.0);
}
)";
// uShade 0: an image with its alpha; 1: an image drawn solid; 2: a text bitmap whose red
// channel covers the glyphs and green the black outline under them. The blend mode's invert
// and strength come last, so every mode honours the picture's own alpha.
const char* kFragmentShader = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform int uShade;
uniform vec3 uColor;
uniform float uAlphaScale;
uniform float uInvert;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  vec3 rgb;
  float a;
  if (uShade == 2) {
    float glyph = t.r;
    a = glyph + t.g * (1.0 - glyph);
    rgb = a > 0.0 ? uColor * (glyph / a) : uColor;
  } else {
    rgb = t.rgb * uColor;
    a = uShade == 1 ? 1.0 : t.a;
  }
  rgb = mix(rgb, vec3(1.0) - rgb, uInvert);
  fragColor = vec4(rgb, a * uAlphaScale);
}
)";

// Fully transparent pixels take the colour of their visible neighbours, so that filtering at
// the edge of a shape (scaled or turned) does not pull in a dark fringe. Only visible pixels are
// read and only transparent ones written, so the picture is read as it is changed; a count of
// the visible pixels in each column of three rows lets the wide see-through areas cost one look
// at a pixel instead of nine.
void BleedIntoTransparent(RgbaImage& image) {
  const int w = image.width, h = image.height;
  uint8_t* pixels = image.pixels.data();
  auto visible = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * w + x) * 4 + 3] != 0; };
  std::vector<int> visibleInColumn(static_cast<size_t>(w) + 2, 0);  // x + 1, rows y - 1..y + 1
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      visibleInColumn[x + 1] = (y > 0 && visible(x, y - 1)) + visible(x, y) +
                               (y + 1 < h && visible(x, y + 1));
    }
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
      if (p[3] != 0 || visibleInColumn[x] + visibleInColumn[x + 1] + visibleInColumn[x + 2] == 0) {
        continue;
      }
      int sum[3] = {0, 0, 0}, n = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const uint8_t* q = &pixels[(static_cast<size_t>(ny) * w + nx) * 4];
          if (q[3] == 0) continue;
          for (int c = 0; c < 3; ++c) sum[c] += q[c];
          ++n;
        }
      }
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(sum[c] / n);
    }
  }
}

void SetColorUniform(int location, unsigned color) {
  glUniform3f(location, ((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
              (color & 0xFF) / 255.0f);
}

}  // namespace

Render2D::Render2D(FrameState& frame) : frame_(frame) {
  program_ = CompileProgram("2D", kVertexShader, kFragmentShader);
  if (program_ == 0) return;
  uScreen_ = UniformAt(program_, "uScreen");
  uTexture_ = UniformAt(program_, "uTexture");
  uShade_ = UniformAt(program_, "uShade");
  uColor_ = UniformAt(program_, "uColor");
  uAlphaScale_ = UniformAt(program_, "uAlphaScale");
  uInvert_ = UniformAt(program_, "uInvert");
  maxTextureSize_ = MaxTextureSize();

  uCorners_ = UniformAt(program_, "uCorners");
  glGenVertexArrays(1, &vao_);  // empty: the core profile draws only with one bound

  const uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture_ = StartTextureUpload();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenSamplers(1, &pixelSampler_);
  glSamplerParameteri(pixelSampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(pixelSampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(pixelSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(pixelSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  CheckGLError("Render2D set-up");
}

Render2D::~Render2D() {
  for (const Image& image : images_) {
    if (image.texture != 0) glDeleteTextures(1, &image.texture);
  }
  if (whiteTexture_ != 0) glDeleteTextures(1, &whiteTexture_);
  if (pixelSampler_ != 0) glDeleteSamplers(1, &pixelSampler_);
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  if (program_ != 0) glDeleteProgram(program_);
}

// ---- Images ----

int Render2D::LoadImage(const std::string& path, PictureBudget* budget) {
  RgbaImage rgba;
  if (!LoadRgbaImage(path, rgba, maxTextureSize_, budget)) return -1;
  BleedIntoTransparent(rgba);

  Image image;
  image.width = rgba.width;
  image.height = rgba.height;
  // Mipmaps keep small drawings (the steering wheel at a fifth) smooth; at scale 1 the
  // full-size level is sampled on pixel centres, exactly.
  image.texture = UploadRgbaTexture(rgba.width, rgba.height, rgba.pixels.data(), GL_CLAMP_TO_EDGE);
  CheckGLError("LoadImage");
  images_.push_back(image);
  // Handles start at 1, so that a handle left at zero is never an image.
  return static_cast<int>(images_.size());
}

bool Render2D::ImageSize(int image, int& width, int& height) const {
  if (image < 1 || image > static_cast<int>(images_.size())) return false;
  const Image& found = images_[image - 1];
  width = found.width;
  height = found.height;
  return found.texture != 0;
}

void Render2D::DrawImage(int x, int y, double scale, double angle, int image, bool transparent,
                         bool mirror, const BlendState& blend) {
  int w = 0, h = 0;
  if (!ImageSize(image, w, h) || !std::isfinite(scale) || !std::isfinite(angle)) return;
  // The centre lies on the pixel grid the way an unscaled image lands on whole pixels: an
  // odd size puts the middle pixel at (x, y).
  const double cx = x + (w % 2) * 0.5, cy = y + (h % 2) * 0.5;
  const double hw = w * scale / 2.0, hh = h * scale / 2.0;
  const double c = std::cos(angle), s = std::sin(angle);
  const float u0 = mirror ? 1.0f : 0.0f, u1 = mirror ? 0.0f : 1.0f;
  // y grows downwards, so this turn is clockwise on screen for a positive angle.
  auto corner = [&](double dx, double dy, float u, float v) {
    return Corner{static_cast<float>(cx + dx * c - dy * s), static_cast<float>(cy + dx * s + dy * c),
                  u, v};
  };
  const Corner quad[4] = {corner(-hw, -hh, u0, 0.0f), corner(hw, -hh, u1, 0.0f),
                          corner(-hw, hh, u0, 1.0f), corner(hw, hh, u1, 1.0f)};
  DrawQuad(quad, images_[image - 1].texture, transparent ? Shade::kImage : Shade::kOpaqueImage,
           0xFFFFFFu, blend, scale == 1.0 && angle == 0.0 && ScreenFillsViewport());
}

// Whether a screen pixel is a pixel of the picture drawn: the picture is the 2D screen's size
// (the game draws at that size and scales the finished picture for a larger window).
bool Render2D::ScreenFillsViewport() const {
  return frame_.target().width == kScreen2DWidth && frame_.target().height == kScreen2DHeight;
}

// ---- Rectangles ----

void Render2D::DrawRectangle(int x1, int y1, int x2, int y2, unsigned color, bool fill,
                             const BlendState& blend) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  auto band = [&](float left, float top, float right, float bottom) {
    const Corner quad[4] = {{left, top, 0.0f, 0.0f}, {right, top, 1.0f, 0.0f},
                            {left, bottom, 0.0f, 1.0f}, {right, bottom, 1.0f, 1.0f}};
    DrawQuad(quad, whiteTexture_, Shade::kImage, color, blend);
  };
  const float l = x1, t = y1, r = x2, b = y2;
  const bool opaque = blend.mode == 0 || (blend.mode == 1 && blend.parameter == 255);
  if (fill && opaque) {
    // An opaque filled rectangle is a clear of that part of the picture: software GL clears
    // far faster than it shades a quad, and the race and the title each begin with one that
    // covers the whole screen. Like every 2D drawing, it leaves the depth buffer alone.
    ClearRectangle(x1, y1, x2, y2, color);
    return;
  }
  if (fill || x2 - x1 <= 2 || y2 - y1 <= 2) {
    band(l, t, r, b);
    return;
  }
  // A frame one pixel wide, inside the rectangle; the four bands do not overlap, so a
  // blended frame has the same strength all round.
  band(l, t, r, t + 1);
  band(l, b - 1, r, b);
  band(l, t + 1, l + 1, b - 1);
  band(r - 1, t + 1, r, b - 1);
}

void Render2D::ClearRectangle(int x1, int y1, int x2, int y2, unsigned color) {
  x1 = std::clamp(x1, 0, kScreen2DWidth);
  x2 = std::clamp(x2, 0, kScreen2DWidth);
  y1 = std::clamp(y1, 0, kScreen2DHeight);
  y2 = std::clamp(y2, 0, kScreen2DHeight);
  if (x1 >= x2 || y1 >= y2) return;
  // GL counts rows from the bottom.
  frame_.ClearRectangle(x1, kScreen2DHeight - y2, x2 - x1, y2 - y1,
                        ((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                        (color & 0xFF) / 255.0f);
}

// ---- The one draw call ----

void Render2D::DrawQuad(const Corner (&corners)[4], unsigned texture, Shade shade,
                        unsigned color, const BlendState& blend, bool onTexelCentres) {
  if (program_ == 0 || texture == 0) return;
  frame_.PrepareToDraw();
  // Every state this pass relies on is set here, each time: the 3D pass changes them in
  // between, and the target may be the screen or an offscreen framebuffer alike.
  SetPassState(Pass::k2D, frame_.target());
  glUseProgram(program_);
  glBindVertexArray(vao_);
  const BlendShading shading = ApplyBlend(blend);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // An image drawn unscaled and unturned samples its full-size level on texel centres, where
  // the nearest texel is what the texture's own filtering gives too; software GL works out
  // the mipmap level and four texels of two levels for every pixel otherwise.
  glBindSampler(0, onTexelCentres ? pixelSampler_ : 0);

  glUniform2f(uScreen_, static_cast<float>(kScreen2DWidth),
              static_cast<float>(kScreen2DHeight));
  glUniform1i(uTexture_, 0);
  glUniform1i(uShade_, static_cast<int>(shade));
  SetColorUniform(uColor_, color);
  glUniform1f(uAlphaScale_, shading.alphaScale);
  glUniform1f(uInvert_, shading.invert);

  glUniform4fv(uCorners_, 4, &corners[0].x);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  if (onTexelCentres) glBindSampler(0, 0);  // the 3D pass filters through the textures' own
  CheckGLError("2D draw");
}
