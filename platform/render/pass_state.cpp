// pass_state.cpp -- every pass's GL state, set in one function.
#include "platform/render/pass_state.h"

#include <epoxy/gl.h>

namespace {

constexpr int kClipPlanes = 6;  // the shadow box's sides (lighting_shader.cpp)

void Enable(GLenum capability, bool on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

}  // namespace

void SetPassState(Pass pass, const PassTarget& target) {
  const bool is2D = pass == Pass::k2D, caster = pass == Pass::kCaster;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
  glViewport(0, 0, target.width, target.height);
  Enable(GL_DEPTH_TEST, !is2D);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(is2D ? GL_FALSE : GL_TRUE);
  Enable(GL_CULL_FACE, pass == Pass::kLit);
  glCullFace(GL_BACK);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Casters are pushed back by their slope, so that lit surfaces do not shadow themselves.
  Enable(GL_POLYGON_OFFSET_FILL, caster);
  if (caster) glPolygonOffset(2.0f, 4.0f);
  for (int plane = 0; plane < kClipPlanes; ++plane) Enable(GL_CLIP_DISTANCE0 + plane, caster);
  if (caster) glDisable(GL_BLEND);
}
