// render2d_text.cpp -- text bitmaps: coverage textures, and the lines of a frame held back and
// drawn together in one draw of their own shader.
#include <epoxy/gl.h>

#include <algorithm>

#include "platform/render/frame_clear.h"
#include "platform/render/gl_checks.h"
#include "platform/render/gl_util.h"
#include "platform/render/render2d.h"

namespace {

// Text bitmaps held back and drawn together: each quad's corners, texture part and colour come
// from arrays indexed by the vertex, six vertices (two triangles) a quad. The shading is the
// image shader's for uShade 2 (render2d.cpp).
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
// The glyph lies over a black outline, and the result is a colour not multiplied by its alpha,
// hence the division by a. With glyph 0.5 over outline 1, a is 1 and the colour is halved, an even
// mix with black; with glyph 0.5 and no outline, a is 0.5 and the colour stays whole. Where a is 0
// the division is skipped.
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

// When the program does not build, textProgram_ stays 0 and DrawCoveragePart returns before
// holding anything, so the locations are not needed then.
void Render2D::StartTextProgram() {
  textProgram_ = CompileProgram("2D text", kTextVertexShader, kTextFragmentShader);
  if (textProgram_ != 0) {
    tRects_ = glGetUniformLocation(textProgram_, "uRects");
    tUvs_ = glGetUniformLocation(textProgram_, "uUvs");
    tColors_ = glGetUniformLocation(textProgram_, "uColors");
    tScreen_ = glGetUniformLocation(textProgram_, "uScreen");
    tTexture_ = glGetUniformLocation(textProgram_, "uTexture");
    tAlphaScale_ = glGetUniformLocation(textProgram_, "uAlphaScale");
    tInvert_ = glGetUniformLocation(textProgram_, "uInvert");
  }
}

// ---- Text bitmaps ----

namespace {

// A two-channel texture drawn 1:1 at whole pixels; data may be null (the texture starts empty).
GLuint NewCoverageTexture(int width, int height, const uint8_t* data) {
  const GLuint texture = StartTextureUpload();
  // Two bytes a texel, glyph coverage in red and outline in green, as the fragment shader reads
  // them.
  AllocateTextureLevels(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, width, height, 1);
  if (data != nullptr) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RG, GL_UNSIGNED_BYTE, data);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  CheckGLError("text texture");
  return texture;
}

}  // namespace

unsigned Render2D::CreateCoverageTexture(int width, int height,
                                         const std::vector<uint8_t>& coverage) {
  // The signs are checked first, because a negative size turned into size_t would become huge. The
  // cast also keeps the product from being worked out in int.
  if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_ ||
      coverage.size() < static_cast<size_t>(width) * height * 2) {
    return 0;
  }
  return NewCoverageTexture(width, height, coverage.data());
}

unsigned Render2D::CreateCoverageTexture(int width, int height) {
  if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_) return 0;
  return NewCoverageTexture(width, height, nullptr);
}

// The part is overwritten, not blended with what was there. Quads in held_ keep only texture
// coordinates, so they show the texture as it is when DrawHeld runs; ask CoverageInUse before
// reusing a part.
bool Render2D::WriteCoverage(unsigned texture, int x, int y, int width, int height,
                             const std::vector<uint8_t>& coverage) {
  if (texture == 0 || width <= 0 || height <= 0 ||
      coverage.size() < static_cast<size_t>(width) * height * 2) {
    return false;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // Rows follow each other at width * 2 bytes, so neither the alignment nor a row length left by
  // another upload may apply.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RG, GL_UNSIGNED_BYTE,
                  coverage.data());
  CheckGLError("text atlas write");
  return true;
}

void Render2D::DeleteTexture(unsigned texture) {
  if (texture == 0) return;
  // A held-back draw from it must not outlive it.
  if (heldTexture_ == texture && IsDrawingHeld(this)) FlushFrameClear();
  glDeleteTextures(1, &texture);
}

void Render2D::DrawCoverage(unsigned texture, int x, int y, int width, int height,
                            unsigned color, const BlendState& blend) {
  // The part is the whole texture, so its coordinates run from 0 to 1 both ways.
  DrawCoveragePart(texture, width, height, 0, 0, width, height, x, y, color, blend);
}

// Draws nothing itself: it adds a quad to the held batch, which DrawHeld later draws in one call.
// Texture, blend, framebuffer and viewport belong to the batch, while place and colour belong to
// the quad, so lines of different colours can share a draw.
void Render2D::DrawCoveragePart(unsigned texture, int textureWidth, int textureHeight,
                                int partX, int partY, int width, int height, int x, int y,
                                unsigned color, const BlendState& blend) {
  if (program_ == 0 || textProgram_ == 0 || texture == 0 || textureWidth <= 0 ||
      textureHeight <= 0) {
    return;
  }
  // Emptying the list also makes sameDraw false, so the batch is registered anew. Left in place,
  // old quads would let this one join a batch that is no longer waiting to be drawn.
  if (!IsDrawingHeld(this)) held_.clear();  // dropped with its context
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  // The size limit keeps a batch within the arrays in DrawHeld, and it must not exceed the 128
  // entries of the shader's uniform arrays.
  const bool sameDraw = !held_.empty() && heldTexture_ == texture &&
                        heldBlend_.mode == blend.mode &&
                        heldBlend_.parameter == blend.parameter &&
                        heldFramebuffer_ == framebuffer &&
                        static_cast<int>(held_.size()) < kHeldQuadsPerDraw;
  if (!sameDraw) {
    // The old batch has to go before the fields below change, as DrawHeld draws with them.
    if (!held_.empty()) FlushFrameClear();
    heldTexture_ = texture;
    heldBlend_ = blend;
    heldFramebuffer_ = framebuffer;
    // The batch may be drawn after the caller has set another viewport, so the present one is kept
    // with it.
    glGetIntegerv(GL_VIEWPORT, heldViewport_);
    // Registered once a batch; quads that join later are only appended to held_.
    HoldDrawing(&Render2D::DrawHeldCoverage, this);
  }
  HeldQuad q;
  // The right and bottom edges lie just past the last pixel: x 5 and width 10 give 5 to 15,
  // covering pixels 5 to 14.
  q.rect[0] = static_cast<float>(x);
  q.rect[1] = static_cast<float>(y);
  q.rect[2] = static_cast<float>(x + width);
  q.rect[3] = static_cast<float>(y + height);
  // Texels become fractions of the texture: a part 32 wide at 64 in a texture 256 wide runs from
  // 0.25 to 0.375. The rectangle above is 32 pixels wide too, which keeps the drawing 1:1.
  q.uv[0] = static_cast<float>(partX) / textureWidth;
  q.uv[1] = static_cast<float>(partY) / textureHeight;
  q.uv[2] = static_cast<float>(partX + width) / textureWidth;
  q.uv[3] = static_cast<float>(partY + height) / textureHeight;
  q.color[0] = ((color >> 16) & 0xFF) / 255.0f;
  q.color[1] = ((color >> 8) & 0xFF) / 255.0f;
  q.color[2] = (color & 0xFF) / 255.0f;
  q.color[3] = 1.0f;
  held_.push_back(q);
}

// The list is emptied when it is first used in a new frame, so nothing has to be called at the
// frame's start. Whatever reads or extends drawnThisFrame_ must come through here first.
void Render2D::ForgetDrawnAfterFrame() {
  if (drawnFrame_ != FramesBegun()) {
    drawnThisFrame_.clear();
    drawnFrame_ = FramesBegun();
  }
}

bool Render2D::CoverageDrawnThisFrame(unsigned texture) {
  ForgetDrawnAfterFrame();
  return std::find(drawnThisFrame_.begin(), drawnThisFrame_.end(), texture) !=
         drawnThisFrame_.end();
}

// A texture enters drawnThisFrame_ only when its batch is drawn, so one still waiting has to be
// asked about separately.
bool Render2D::CoverageInUse(unsigned texture) {
  return (IsDrawingHeld(this) && heldTexture_ == texture) || CoverageDrawnThisFrame(texture);
}

// HoldDrawing takes a plain function and a pointer, which a member function cannot be; this one
// leads back to the object.
void Render2D::DrawHeldCoverage(void* self) { static_cast<Render2D*>(self)->DrawHeld(); }

// Draws the batch in the state recorded for it: the caller's GL state is read, replaced, and put
// back after the draw.
void Render2D::DrawHeld() {
  if (held_.empty()) return;
  std::vector<HeldQuad> quads;
  // The list is emptied before any drawing, so a further call finds nothing to draw twice.
  quads.swap(held_);
  ForgetDrawnAfterFrame();
  if (std::find(drawnThisFrame_.begin(), drawnThisFrame_.end(), heldTexture_) ==
      drawnThisFrame_.end()) {
    drawnThisFrame_.push_back(heldTexture_);
  }

  // What the caller has set up (3D sets its vertex array and depth state before it lets the
  // frame's held drawing go) comes back afterwards.
  GLint vao = 0, program = 0, framebuffer = 0, viewport[4] = {0, 0, 0, 0}, activeTexture = 0,
        texture = 0, sampler = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
  const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE),
                  scissor = glIsEnabled(GL_SCISSOR_TEST), blending = glIsEnabled(GL_BLEND);
  GLboolean depthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  GLint blendSrc = GL_ONE, blendDst = GL_ZERO, blendSrcAlpha = GL_ONE, blendDstAlpha = GL_ZERO;
  glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrc);
  glGetIntegerv(GL_BLEND_DST_RGB, &blendDst);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
  // Texture and sampler bindings belong to a texture unit. The caller's active unit is read first,
  // then unit 0 is made active so that the bindings read are those about to be replaced.
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_SAMPLER_BINDING, &sampler);

  if (framebuffer != heldFramebuffer_) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, heldFramebuffer_);
  glViewport(heldViewport_[0], heldViewport_[1], heldViewport_[2], heldViewport_[3]);
  glUseProgram(textProgram_);
  glBindVertexArray(vao_);
  // This must follow the blend queries above, or the batch's own blending would be saved as the
  // caller's.
  const BlendShading shading = ApplyBlend(heldBlend_);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindTexture(GL_TEXTURE_2D, heldTexture_);
  // A bound sampler object would override the texture's own nearest filtering.
  glBindSampler(0, 0);
  glUniform2f(tScreen_, static_cast<float>(kScreen2DWidth), static_cast<float>(kScreen2DHeight));
  glUniform1i(tTexture_, 0);
  glUniform1f(tAlphaScale_, shading.alphaScale);
  glUniform1f(tInvert_, shading.invert);
  // Four floats a quad, laid out as the shader's vec4 arrays; DrawCoveragePart's limit on a batch
  // keeps n within them.
  float rects[kHeldQuadsPerDraw * 4], uvs[kHeldQuadsPerDraw * 4], colors[kHeldQuadsPerDraw * 4];
  const int n = static_cast<int>(quads.size());
  for (int i = 0; i < n; ++i) {
    std::copy_n(quads[i].rect, 4, &rects[i * 4]);
    std::copy_n(quads[i].uv, 4, &uvs[i * 4]);
    std::copy_n(quads[i].color, 4, &colors[i * 4]);
  }
  glUniform4fv(tRects_, n, rects);
  glUniform4fv(tUvs_, n, uvs);
  glUniform4fv(tColors_, n, colors);
  // No vertex data is read: the shader finds quad and corner from the vertex number, so vertices
  // 12 to 17 are quad 2. Quads are drawn in the order they were held, later text over earlier.
  glDrawArrays(GL_TRIANGLES, 0, 6 * n);
  CheckGLError("2D text draw");

  if (framebuffer != heldFramebuffer_) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glBindVertexArray(vao);
  glUseProgram(program);
  // Depth test, culling and scissor were switched off above, so only those that were on need a
  // call. Blending is set either way, as it depends on the batch's blend mode.
  if (depthTest) glEnable(GL_DEPTH_TEST);
  glDepthMask(depthMask);
  if (cull) glEnable(GL_CULL_FACE);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  if (blending) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
  glBlendFuncSeparate(blendSrc, blendDst, blendSrcAlpha, blendDstAlpha);
  // Unit 0 is still active here, so its bindings go back before the caller's unit is selected
  // again.
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindSampler(0, sampler);
  glActiveTexture(activeTexture);
}
