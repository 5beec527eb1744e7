// text_pass.cpp -- the held lines of a frame drawn in one draw of the text shader.
#include "platform/render/text_pass.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/render/gl_checks.h"
#include "platform/render/gl_util.h"
#include "platform/render/pass_state.h"
#include "platform/render/render2d.h"

namespace {

// Six vertices (two triangles) a quad.
const char* kTextVertexShader = R"(#version 330 core
uniform vec4 uRects[128];   // left, top, right, bottom in screen pixels
uniform vec4 uUvs[128];    // u, v of the top-left corner, then of the bottom-right one
uniform vec4 uColors[128];
uniform vec2 uScreen;
out vec2 vUv;
flat out vec3 vColor;
void main() {
  int quad = gl_VertexID / 6;
  int corner = gl_VertexID % 6;
  // The triangles of a strip of four corners, top-left, top-right, bottom-left, bottom-right.
  bool right = corner == 1 || corner == 4 || corner == 5;
  bool bottom = corner == 2 || corner == 3 || corner == 5;
  vec4 rect = uRects[quad];
  vec4 uv = uUvs[quad];
  vec2 position = vec2(right ? rect.z : rect.x, bottom ? rect.w : rect.y);
  vUv = vec2(right ? uv.z : uv.x, bottom ? uv.w : uv.y);
  vColor = uColors[quad].rgb;
  gl_Position = vec4(position.x * 2.0 / uScreen.x - 1.0, 1.0 - position.y * 2.0 / uScreen.y,
                     0.0, 1.0);
}
)";
// Red is the glyph's coverage in the text colour; green adds coverage in black beneath it. With
// both at 0.5, a is 0.75 and the colour is scaled by 2/3, so that blending by alpha gives the
// glyph its half share. The test on a avoids dividing by zero.
const char* kTextFragmentShader = R"(#version 330 core
in vec2 vUv;
flat in vec3 vColor;
uniform sampler2D uTexture;
uniform float uAlphaScale;
uniform float uInvert;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  float glyph = t.r;
  float a = glyph + t.g * (1.0 - glyph);
  vec3 rgb = a > 0.0 ? vColor * (glyph / a) : vColor;
  rgb = mix(rgb, vec3(1.0) - rgb, uInvert);
  fragColor = vec4(rgb, a * uAlphaScale);
}
)";

}  // namespace

TextPass::TextPass() {
  program_ = CompileProgram("2D text", kTextVertexShader, kTextFragmentShader);
  // After a failed compile vao_ is not created here, and Draw returns early on the zero program.
  if (program_ == 0) return;
  uRects_ = UniformAt(program_, "uRects");
  uUvs_ = UniformAt(program_, "uUvs");
  uColors_ = UniformAt(program_, "uColors");
  uScreen_ = UniformAt(program_, "uScreen");
  uTexture_ = UniformAt(program_, "uTexture");
  uAlphaScale_ = UniformAt(program_, "uAlphaScale");
  uInvert_ = UniformAt(program_, "uInvert");
  // It has no attributes, since the vertex shader works from gl_VertexID alone, but a core profile
  // still needs a vertex array bound to draw.
  glGenVertexArrays(1, &vao_);
}

TextPass::~TextPass() {
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  if (program_ != 0) glDeleteProgram(program_);
}

void TextPass::Draw(const std::vector<TextQuad>& quads, unsigned heldTexture,
                    const BlendState& blend, const PassTarget& target) {
  if (quads.empty() || program_ == 0) return;
  SetPassState(Pass::k2D, target);
  glUseProgram(program_);
  glBindVertexArray(vao_);
  // The blend state also yields the alpha scale and inversion that the fragment shader applies, so
  // both uniforms below come from this call.
  const BlendShading shading = ApplyBlend(blend);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, heldTexture);
  // A sampler object left on unit 0 would override the texture's own filtering and wrapping.
  glBindSampler(0, 0);
  // Quad rectangles are in the fixed 2D screen's pixels, whatever the size of the target.
  glUniform2f(uScreen_, static_cast<float>(kScreen2DWidth), static_cast<float>(kScreen2DHeight));
  glUniform1i(uTexture_, 0);
  glUniform1f(uAlphaScale_, shading.alphaScale);
  glUniform1f(uInvert_, shading.invert);
  // Must not exceed 128, the length of the shader's uniform arrays.
  constexpr int kMax = TextBatch::kMaxQuads;
  float rects[kMax * 4], uvs[kMax * 4], colors[kMax * 4];
  // Quads beyond the limit are not drawn, so the caller has to split longer lists.
  const int n = std::min(static_cast<int>(quads.size()), kMax);
  for (int i = 0; i < n; ++i) {
    std::copy_n(quads[i].rect, 4, &rects[i * 4]);
    std::copy_n(quads[i].uv, 4, &uvs[i * 4]);
    std::copy_n(quads[i].color, 4, &colors[i * 4]);
  }
  glUniform4fv(uRects_, n, rects);
  glUniform4fv(uUvs_, n, uvs);
  glUniform4fv(uColors_, n, colors);
  // Six vertices a quad: vertex 13 is corner 1, the top right, of quad 2.
  glDrawArrays(GL_TRIANGLES, 0, 6 * n);
  CheckGLError("2D text draw");
}
