// frame_clear.cpp -- the held-back clear of the picture at the start of a frame.
#include "platform/render/frame_clear.h"

#include <epoxy/gl.h>

namespace {

// Keeps one clear and one held drawing waiting in shared static state until something needs the
// picture's real pixels. A request arms the clear in black, a covering rectangle may recolour it,
// and the flush carries it out in GL and then calls the held drawing, so that drawing lands on the
// cleared picture. A new request flushes held drawing first, which also carries out the clear that
// drawing was waiting for.
struct PendingClear {
  bool pending = false;
  unsigned long framesBegun = 0;
  void (*heldDraw)(void*) = nullptr;  // 2D drawing held back, drawn after the clear
  void* heldOwner = nullptr;
  GLuint framebuffer = 0;
  int width = 0, height = 0;
  float r = 0.0f, g = 0.0f, b = 0.0f;
};

// One GL context draws the picture, so one pending clear is enough.
PendingClear& Pending() {
  static PendingClear state;
  return state;
}

void CarryOutClear(PendingClear& p);

}  // namespace

void RequestFrameClear(unsigned framebuffer, int width, int height) {
  PendingClear& p = Pending();
  // What was held back belongs to the picture before this clear.
  if (p.heldDraw != nullptr) FlushFrameClear();
  ++p.framesBegun;
  // A clear still pending with nothing held over it is replaced here without ever reaching GL.
  p.pending = true;
  p.framebuffer = framebuffer;
  p.width = width;
  p.height = height;
  p.r = p.g = p.b = 0.0f;
}

bool TakeOverFrameClear(int x, int y, int width, int height, float r, float g, float b) {
  PendingClear& p = Pending();
  // The far edges count, not the size alone: on a 640 wide picture a rectangle at x = -10 must be
  // 650 wide, as 640 would end at 630 and leave a strip uncovered.
  if (!p.pending || x > 0 || y > 0 || x + width < p.width || y + height < p.height) return false;
  p.r = r;
  p.g = g;
  p.b = b;
  return true;
}

void FlushFrameClear() {
  PendingClear& p = Pending();
  if (p.pending) CarryOutClear(p);
  if (p.heldDraw != nullptr) {
    void (*draw)(void*) = p.heldDraw;
    // Forgotten before the call, so a draw that itself flushes finds nothing held and doesn't run
    // twice.
    p.heldDraw = nullptr;
    draw(p.heldOwner);
  }
}

void HoldDrawing(void (*draw)(void* owner), void* owner) {
  PendingClear& p = Pending();
  p.heldDraw = draw;
  p.heldOwner = owner;
}

void DropHeldDrawing(const void* owner) {
  PendingClear& p = Pending();
  // Another owner's drawing stays held. The owner pointer is left set, which is why IsDrawingHeld
  // tests the function as well.
  if (p.heldOwner == owner) p.heldDraw = nullptr;
}

bool IsDrawingHeld(const void* owner) {
  const PendingClear& p = Pending();
  return p.heldDraw != nullptr && p.heldOwner == owner;
}

unsigned long FramesBegun() { return Pending().framesBegun; }

namespace {

void CarryOutClear(PendingClear& p) {
  p.pending = false;
  GLint drawn = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLboolean depthMask = GL_TRUE, colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  if (static_cast<GLuint>(drawn) != p.framebuffer) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, p.framebuffer);
  // glClear obeys the scissor and the write masks, so they are opened for the whole picture and
  // put back afterwards.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(p.r, p.g, p.b, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  glDepthMask(depthMask);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  if (static_cast<GLuint>(drawn) != p.framebuffer) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
  }
}

}  // namespace

void DropFrameClear() {
  Pending().pending = false;
  Pending().heldDraw = nullptr;
}
