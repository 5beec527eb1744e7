// present.cpp -- the offscreen picture, its scaling into the window, and the read-backs.
#include "platform/render/present.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/render/gl_util.h"
#include "platform/render/pass_state.h"

namespace {

// The picture as one quad over the viewport, its corners made from the vertex number.
constexpr char kScaleVertexShader[] = R"(#version 330 core
out vec2 uv;
void main() {
  uv = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Alpha is written as 1, so whatever alpha the drawing left in the picture does not reach the
// window.
constexpr char kScaleFragmentShader[] = R"(#version 330 core
in vec2 uv;
out vec4 color;
uniform sampler2D picture;
void main() { color = vec4(texture(picture, uv).rgb, 1.0); }
)";

// The bound read buffer's pixels as RGBA rows, top row first (GL counts rows from the bottom),
// from the rectangle whose bottom-left in GL's rows is (x, y).
std::vector<uint8_t> ReadBoundPixels(int width, int height, int x = 0, int y = 0) {
  std::vector<uint8_t> upsideDown(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
  std::vector<uint8_t> rows(upsideDown.size());
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    // Row 0 of the result is the last row GL returned: with a height of 3, y = 0 copies GL's row
    // 2.
    std::copy_n(&upsideDown[(height - 1 - y) * stride], stride, &rows[y * stride]);
  }
  return rows;
}

}  // namespace

// Needs a current GL context. The offscreen buffers are not made here but by UseOffscreen, once a
// window of another size calls for them.
Presenter::Presenter(int width, int height, int samples)
    : width_(width), height_(height), samples_(samples) {
  glViewport(0, 0, width_, height_);
  glEnable(GL_MULTISAMPLE);
}

// Deletes GL objects, so the context must still be current.
Presenter::~Presenter() { ReleaseOffscreen(); }

// Chooses the picture's target: framebuffer 0 when the drawable has exactly the picture's size,
// otherwise the offscreen one. The choice stays in offscreen_, which ReadPicture,
// BindPictureForDrawing and Show go by, so call this before them and again when the drawable's
// size changes.
unsigned Presenter::BindPicture(int drawableWidth, int drawableHeight) {
  offscreen_ = UseOffscreen(drawableWidth, drawableHeight);
  // Bound after UseOffscreen, which leaves framebuffer 0 bound when it has just created the
  // buffers.
  glBindFramebuffer(GL_FRAMEBUFFER, offscreen_ ? drawFbo_ : 0);
  glViewport(0, 0, width_, height_);
  return offscreen_ ? drawFbo_ : 0;
}

// Sends the queued commands on their way without waiting for them to finish.
void Presenter::HandOver() { glFlush(); }

void Presenter::BindPictureForDrawing() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, offscreen_ ? drawFbo_ : 0);
}

// Takes (x, y) from the picture's top left. A rectangle that is empty or reaches outside the
// picture gives an empty result.
std::vector<uint8_t> Presenter::ReadPicture(int x, int y, int width, int height) {
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > width_ ||
      y + height > height_) {
    return {};
  }
  // The rectangle's bottom edge in GL's rows: in a picture 480 high, y = 10 and height 20 give
  // 450.
  const int glY = height_ - y - height;
  if (offscreen_) {
    // Multisampled pixels are read through the resolved copy (of the part that is read).
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(x, glY, x + width, glY + height, x, glY, x + width, glY + height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
  }
  std::vector<uint8_t> rows = ReadBoundPixels(width, height, x, glY);
  // The resolve may have left the copy as the draw target; without this, later drawing would land
  // there instead of in the picture.
  BindPictureForDrawing();
  return rows;
}

// Reads the back buffer, bars included, so it belongs after Show and before the buffers are
// swapped, when their content becomes undefined.
std::vector<uint8_t> Presenter::ReadWindow(int drawableWidth, int drawableHeight) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  std::vector<uint8_t> rows = ReadBoundPixels(drawableWidth, drawableHeight);
  BindPictureForDrawing();
  return rows;
}

bool Presenter::UseOffscreen(int drawableWidth, int drawableHeight) {
  if (drawableWidth == width_ && drawableHeight == height_) return false;
  // The buffers have the picture's fixed size, not the window's, so one set serves every later
  // window size.
  if (drawFbo_ != 0) return true;

  glGenFramebuffers(1, &drawFbo_);
  glGenRenderbuffers(1, &drawColor_);
  glGenRenderbuffers(1, &drawDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, drawColor_);
  // Zero samples asks for plain storage, so a samples_ of 1 or less means no multisampling.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_ > 1 ? samples_ : 0, GL_RGBA8, width_,
                                   height_);
  glBindRenderbuffer(GL_RENDERBUFFER, drawDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_ > 1 ? samples_ : 0,
                                   GL_DEPTH_COMPONENT24, width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, drawColor_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, drawDepth_);
  const bool drawOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

  glGenFramebuffers(1, &resolveFbo_);
  // The resolved copy is a texture because Show samples it in a shader, which a renderbuffer does
  // not allow.
  glGenTextures(1, &resolveColor_);
  glBindTexture(GL_TEXTURE_2D, resolveColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture has a single level, and the default minifying filter expects mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor_, 0);
  const bool resolveOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!drawOk || !resolveOk) {
    // This also zeroes drawFbo_, so the next call with a differing size tries again instead of
    // taking the incomplete buffers for usable ones.
    ReleaseOffscreen();
    return false;  // drawn at the game's size in the corner rather than not at all
  }
  return true;
}

// Skips names that are 0 and zeroes them all afterwards, so it can run on a half-built set and
// again from the destructor.
void Presenter::ReleaseOffscreen() {
  if (drawFbo_ != 0) glDeleteFramebuffers(1, &drawFbo_);
  if (resolveFbo_ != 0) glDeleteFramebuffers(1, &resolveFbo_);
  if (drawColor_ != 0) glDeleteRenderbuffers(1, &drawColor_);
  if (drawDepth_ != 0) glDeleteRenderbuffers(1, &drawDepth_);
  if (resolveColor_ != 0) glDeleteTextures(1, &resolveColor_);
  if (scaleProgram_ != 0) glDeleteProgram(scaleProgram_);
  if (scaleVao_ != 0) glDeleteVertexArrays(1, &scaleVao_);
  scaleProgram_ = scaleVao_ = 0;
  drawFbo_ = resolveFbo_ = drawColor_ = drawDepth_ = resolveColor_ = 0;
  offscreen_ = false;
}

void Presenter::Show(int w, int h) {
  if (!offscreen_) return;
  // The largest picture of the game's shape that fits, centred, with black bars elsewhere.
  const double scale = std::min(static_cast<double>(w) / width_, static_cast<double>(h) / height_);
  // A 640x480 picture in a 1920x1080 window has scale min(3, 2.25) = 2.25: it is shown at
  // 1440x1080 with x0 = 240 and y0 = 0.
  const int shownW = static_cast<int>(std::lround(width_ * scale));
  const int shownH = static_cast<int>(std::lround(height_ * scale));
  const int x0 = (w - shownW) / 2;
  const int y0 = (h - shownH) / 2;

  // Turns off the scissor test, which would cut both the blit and the clear, and opens the colour
  // mask for the clear. The framebuffer it binds is replaced just below.
  SetPassState(Pass::k2D, PassTarget{0, w, h});
  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  // The clear ignores the viewport and covers the whole window, which is what paints the bars.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  // A scaled blit into the multisampled window is not allowed: draw the picture as a quad,
  // filtered bilinearly.
  if (scaleProgram_ == 0) {
    scaleProgram_ = CompileProgram("window scaling", kScaleVertexShader, kScaleFragmentShader);
    scalePicture_ = UniformAt(scaleProgram_, "picture");
    // The quad has no vertex attributes, but a core profile still refuses to draw without a vertex
    // array bound.
    glGenVertexArrays(1, &scaleVao_);
  }
  // The quad spans all of clip space, so the viewport alone places and scales it.
  glViewport(x0, y0, shownW, shownH);
  // SetPassState leaves blending to each draw, so the last one's mode could still be on.
  glDisable(GL_BLEND);
  glUseProgram(scaleProgram_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, resolveColor_);
  glUniform1i(scalePicture_, 0);
  glBindVertexArray(scaleVao_);
  // Vertex numbers 0 to 3 become the corners (0,0), (1,0), (0,1) and (1,1), which a strip joins
  // into two triangles.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glViewport(0, 0, w, h);
}
