// quad_pass.cpp -- images and rectangles as textured quads in one small shader.
#include "platform/render/quad_pass.h"

#include <epoxy/gl.h>

#include "platform/render/gl_checks.h"
#include "platform/render/gl_util.h"
#include "platform/render/pass_state.h"
#include "platform/render/render2d.h"  // the 2D screen's size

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

void SetColorUniform(int location, unsigned color) {
  glUniform3f(location, ((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
              (color & 0xFF) / 255.0f);
}

}  // namespace

QuadPass::QuadPass() {
  program_ = CompileProgram("2D", kVertexShader, kFragmentShader);
  if (program_ == 0) return;
  uScreen_ = UniformAt(program_, "uScreen");
  uTexture_ = UniformAt(program_, "uTexture");
  uShade_ = UniformAt(program_, "uShade");
  uColor_ = UniformAt(program_, "uColor");
  uAlphaScale_ = UniformAt(program_, "uAlphaScale");
  uInvert_ = UniformAt(program_, "uInvert");
  uCorners_ = UniformAt(program_, "uCorners");
  glGenVertexArrays(1, &vao_);

  glGenSamplers(1, &pixelSampler_);
  glSamplerParameteri(pixelSampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(pixelSampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(pixelSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(pixelSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  CheckGLError("2D quad set-up");
}

QuadPass::~QuadPass() {
  if (pixelSampler_ != 0) glDeleteSamplers(1, &pixelSampler_);
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  if (program_ != 0) glDeleteProgram(program_);
}

void QuadPass::Draw(const QuadDraw& quad) {
  if (program_ == 0 || quad.texture == 0) return;
  SetPassState(Pass::k2D, quad.target);
  glUseProgram(program_);
  glBindVertexArray(vao_);
  const BlendShading shading = ApplyBlend(quad.blend);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, quad.texture);
  // An image drawn unscaled and unturned samples its full-size level on texel centres, where
  // the nearest texel is what the texture's own filtering gives too; software GL works out
  // the mipmap level and four texels of two levels for every pixel otherwise.
  glBindSampler(0, quad.onTexelCentres ? pixelSampler_ : 0);

  glUniform2f(uScreen_, static_cast<float>(kScreen2DWidth),
              static_cast<float>(kScreen2DHeight));
  glUniform1i(uTexture_, 0);
  glUniform1i(uShade_, static_cast<int>(quad.shade));
  SetColorUniform(uColor_, quad.color);
  glUniform1f(uAlphaScale_, shading.alphaScale);
  glUniform1f(uInvert_, shading.invert);

  glUniform4fv(uCorners_, 4, &quad.corners[0].x);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  if (quad.onTexelCentres) glBindSampler(0, 0);  // the 3D pass filters through the textures' own
  CheckGLError("2D draw");
}
