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
// the one place their drawing goes through (Render2D's quads, Render3D's lit models; clears of
// a part of the picture are made here), the kit before it reads or presents.
#pragma once

#include "platform/render/blend.h"
#include "platform/render/pass_state.h"
#include "platform/render/text_pass.h"
#include "platform/text/text_batch.h"

class FrameState {
 public:
  // Needs a current GL 3.3 context (for the text shader). The picture is width x height in the
  // window's own framebuffer until a clear names another.
  FrameState(int width, int height) : target_{0, width, height} {}
  FrameState(const FrameState&) = delete;
  FrameState& operator=(const FrameState&) = delete;

  // Records a clear of the picture (colour black, depth far) in `framebuffer`, width x height,
  // which the frame's drawing then goes to. Text still held belongs to the picture before it
  // and is drawn first.
  void RequestClear(unsigned framebuffer, int width, int height);
  // Where the picture is drawn: every pass into it binds this target itself.
  const PassTarget& target() const { return target_; }
  // The drawing from now on goes to `framebuffer`, width x height, without a clear (for tests
  // that draw the picture offscreen or at another size); held text is drawn first.
  void DrawInto(unsigned framebuffer, int width, int height);
  // Whether the frames from the next RequestClear on are rasterized (yes by default). A frame
  // that no one will look at can be left unrasterized: every GL call is still made (and
  // checked), but GL discards its primitives and clears, which is most of software GL's work.
  void SetRasterizing(bool on) { rasterize_ = on; }
  // Carries out a pending clear, then the held text. Each pass sets its own GL state after it.
  void PrepareToDraw();
  // Clears the colour to (r, g, b) over the rectangle from (x, y), GL rows from the bottom,
  // after whatever is held back. Over the whole picture while the frame's clear is pending and
  // no text waits (the race's sky), it only changes the colour that clear will use.
  void ClearRectangle(int x, int y, int width, int height, float r, float g, float b);

  // ---- Held text ----
  // False without the text shader: text is then not drawn at all.
  bool CanHoldText() const { return textPass_.ok(); }
  // Holds a quad of the coverage texture for the framebuffer bound now; quads held that it
  // cannot join (another texture, blend or target, or a full batch) are drawn first.
  void HoldText(unsigned texture, const BlendState& blend, const TextQuad& quad);
  // A texture is about to be deleted: held text from it is drawn now.
  void ReleaseTexture(unsigned texture);
  // Whether text of this frame reads the texture: held, or already handed to GL. Software GL
  // would wait for the picture's drawing before a change to it.
  bool TextReads(unsigned texture);
  // Whether text already handed to GL in this frame reads the texture.
  bool TextDrawnFrom(unsigned texture);

 private:
  // Whether a clear of the rectangle can be the pending clear's colour instead.
  bool CanTakeOverClear(int x, int y, int width, int height) const;
  void CarryOutClear();

  bool pending_ = false;
  bool rasterize_ = true;    // asked for the frames from the next clear on
  bool discarding_ = false;  // GL_RASTERIZER_DISCARD is on
  unsigned long framesBegun_ = 0;  // clears requested: what text of a frame has drawn from
  PassTarget target_;
  float r_ = 0.0f, g_ = 0.0f, b_ = 0.0f;
  TextBatch text_;
  TextPass textPass_;
};
