// pass_state.h -- the one place that sets the GL state each kind of drawing relies on, in full,
// so that no drawing reads GL's state back to restore it afterwards.
#pragma once

// Where a pass draws: a framebuffer and the viewport (0, 0, width, height) over it.
struct PassTarget {
  unsigned framebuffer = 0;
  int width = 0;
  int height = 0;
};

enum class Pass {
  k2D,      // images, rectangles, text: no depth, no culling, blended as each draw says
  kLit,     // models lit into the picture: depth tested and written, back faces culled
  kCaster,  // models into a shadow map: depth only, both sides, pushed back, cut to its box
};

// Binds the target and sets every piece of state the pass's draws rely on that another pass
// sets differently. What each draw chooses itself (program, vertex array, textures, blending,
// the winding of front faces, a scissor box) it sets after this. Needs a current GL context.
void SetPassState(Pass pass, const PassTarget& target);
