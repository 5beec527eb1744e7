// frame_state.h -- the frame's picture and what it holds back from GL until the picture is next
// drawn on in 3D, read or shown: the clear at its start, and its 2D drawing recorded as plain
// data (frame_record.h), which one executor then draws in order.
//
// Software GL keeps the picture's drawing in a queue and carries it out when the target changes
// or the frame is shown. A frame that begins with a clear, then renders the shadow map, would
// make it write the whole multisampled picture twice: once cleared before the switch, once drawn
// after. So the clear only records what it would do; a full-picture opaque rectangle just
// changes its colour; and whatever next draws into or reads the picture carries it out first.
// The frame's lines of text wait the same way, to go to GL in one draw for each run.
//
// The kit owns one and hands it to both renderers. Every 3D drawing into the picture, every read
// of it and the showing of the frame begin with PrepareToDraw: Render3D calls it from its lit
// draw, the kit before it reads or presents. Render2D only records.
#pragma once

#include <vector>

#include "platform/render/blend.h"
#include "platform/render/frame_record.h"
#include "platform/render/pass_state.h"
#include "platform/render/quad_pass.h"
#include "platform/render/text_pass.h"

class FrameState {
 public:
  // Needs a current GL 3.3 context (for the 2D shaders). The picture is width x height in the
  // window's own framebuffer until a clear names another.
  FrameState(int width, int height) : target_{0, width, height} {}
  FrameState(const FrameState&) = delete;
  FrameState& operator=(const FrameState&) = delete;

  // Records a clear of the picture (colour black, depth far) in `framebuffer`, width x height,
  // which the frame's drawing then goes to. What is recorded still belongs to the picture
  // before it and is drawn first.
  void RequestClear(unsigned framebuffer, int width, int height);
  // Where the picture is drawn: every pass into it binds this target itself.
  const PassTarget& target() const { return target_; }
  // The drawing from now on goes to `framebuffer`, width x height, without a clear (for tests
  // that draw the picture offscreen or at another size); what is recorded is drawn first.
  void DrawInto(unsigned framebuffer, int width, int height);
  // Whether the frames from the next RequestClear on are rasterized (yes by default). A frame
  // that no one will look at can be left unrasterized: every GL call is still made (and
  // checked), but GL discards its primitives and clears, which is most of software GL's work.
  void SetRasterizing(bool on) { rasterize_ = on; }
  // The executor: carries out a pending clear, then the recorded 2D drawing in its order. Each
  // pass sets its own GL state (pass_state.h).
  void PrepareToDraw();

  // ---- Recording the 2D drawing ----
  // False without the 2D shaders: then nothing of that kind is recorded or drawn.
  bool CanDrawQuads() const { return quadPass_.ok(); }
  bool CanHoldText() const { return textPass_.ok(); }
  // A textured quad into the picture.
  void RecordQuad(QuadDraw quad);
  // Clears the colour to (r, g, b) over the rectangle from (x, y), GL rows from the bottom,
  // after whatever is recorded before. Over the whole picture while the frame's clear is
  // pending and nothing is recorded (the race's sky), it only changes the colour that clear
  // will use.
  void ClearRectangle(int x, int y, int width, int height, float r, float g, float b);
  // A quad of a coverage texture (a line of text): it joins the run of text recorded last
  // where it can, to go to GL in the same draw.
  void HoldText(unsigned texture, const BlendState& blend, const TextQuad& quad);
  // A texture is about to be deleted: what is recorded is drawn now if it reads it.
  void ReleaseTexture(unsigned texture);
  // Whether text of this frame reads the texture: recorded, or already handed to GL. Software
  // GL would wait for the picture's drawing before a change to it.
  bool TextReads(unsigned texture) const;
  // Whether text already handed to GL in this frame reads the texture.
  bool TextDrawnFrom(unsigned texture) const;

 private:
  // Whether a clear of the rectangle can be the pending clear's colour instead.
  bool CanTakeOverClear(int x, int y, int width, int height) const;
  void CarryOutClear();
  void Draw(const ClearDraw& clear);
  void Draw(const TextBatch& run);

  bool pending_ = false;
  bool rasterize_ = true;    // asked for the frames from the next clear on
  bool discarding_ = false;  // GL_RASTERIZER_DISCARD is on
  PassTarget target_;
  float r_ = 0.0f, g_ = 0.0f, b_ = 0.0f;
  FrameRecord record_;
  std::vector<unsigned> textDrawnFrom_;  // this frame's text handed to GL read these
  QuadPass quadPass_;
  TextPass textPass_;
};
