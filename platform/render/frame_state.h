// frame_state.h -- what a frame holds back from GL until the picture is drawn on or read: the
// clear at its start, and the lines of text drawn since anything else was.
//
// Software GL keeps the picture's drawing in a queue and carries it out when the target changes
// or the frame is shown. A frame that begins with a clear, then renders the shadow map, would
// make it write the whole multisampled picture twice: once cleared before the switch, once drawn
// after. So the clear only records what it would do; a full-picture opaque rectangle just
// changes its colour; and whatever next draws into or reads the picture carries it out first.
// The frame's lines of text wait the same way, to go to GL in one draw.
//
// The kit owns one and hands it to both renderers. Every drawing into the picture, every read
// of it and the showing of the frame begin with PrepareToDraw: the renderers each call it from
// the one place their drawing goes through, the kit before it reads or presents.
#pragma once

#include "platform/render/blend.h"
#include "platform/render/text_pass.h"
#include "platform/text/text_batch.h"

class FrameState {
 public:
  // Needs a current GL 3.3 context (for the text shader).
  FrameState() = default;
  FrameState(const FrameState&) = delete;
  FrameState& operator=(const FrameState&) = delete;

  // Records a clear of the picture (colour black, depth far) in `framebuffer`, width x height.
  // Text still held belongs to the picture before it and is drawn first.
  void RequestClear(unsigned framebuffer, int width, int height);
  // A clear of the colour to (r, g, b) over the rectangle from (x, y), GL rows from the bottom:
  // when it covers the whole picture while a clear is pending and no text waits, it becomes the
  // pending clear's colour and true is returned; otherwise nothing changes.
  bool TakeOverClear(int x, int y, int width, int height, float r, float g, float b);
  // Carries out a pending clear, then the held text; the framebuffer binding and the scissor
  // and mask states are left as they were.
  void PrepareToDraw();

  // ---- Held text ----
  // False without the text shader: text is then not drawn at all.
  bool CanHoldText() const { return textPass_.ok(); }
  // Holds a quad of the coverage texture for the framebuffer bound now; quads held that it
  // cannot join (another texture, blend or target, or a full batch) are drawn first.
  void HoldText(unsigned texture, const BlendState& blend, const TextQuad& quad);
  // A texture is about to be deleted: held text from it is drawn now.
  void ReleaseTexture(unsigned texture);
  // Whether the texture may be read by text of this frame: held, or already handed to GL.
  // Software GL would wait for the picture's drawing before a change to it.
  bool TextReads(unsigned texture);
  bool TextDrawnFrom(unsigned texture);

  // How many clears have been requested: a frame's count.
  unsigned long framesBegun() const { return framesBegun_; }
  // Forgets a pending clear and held text: their context is going away.
  void Drop();

 private:
  void CarryOutClear();

  bool pending_ = false;
  unsigned long framesBegun_ = 0;
  unsigned framebuffer_ = 0;
  int width_ = 0, height_ = 0;
  float r_ = 0.0f, g_ = 0.0f, b_ = 0.0f;
  TextBatch text_;
  TextPass textPass_;
};
