// frame_state.h -- the frame's picture and its drawing, recorded as plain data (frame_record.h)
// and held back from GL until the picture is next read or shown, when one executor draws the
// whole record in order: the clear at the frame's start, the 2D drawing, the models and the
// shadow passes.
//
// Software GL keeps the picture's drawing in a queue and carries it out when the target changes
// or the frame is shown. A frame that begins with a clear, then renders the shadow map, would
// make it write the whole multisampled picture twice: once cleared before the switch, once drawn
// after. So the executor sends a shadow pass to GL where it comes, but the clear and the 2D
// drawing recorded before it only when a lit model next draws into the picture (or at the
// end); a full-picture opaque rectangle at the start just changes the clear's colour. The
// frame's lines of text go to GL in one draw for each run.
//
// The kit owns one and hands it to both renderers, which only record; the executor hands the
// recorded models and shadow passes to the 3D renderer that attached itself. Every read of the
// picture and the showing of the frame begin with PrepareToDraw.
#pragma once

#include <vector>

#include "platform/render/blend.h"
#include "platform/render/frame_record.h"
#include "platform/render/pass_state.h"
#include "platform/render/quad_pass.h"
#include "platform/render/text_pass.h"

class Render3D;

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
  // The executor: draws what is recorded in its order, the shadow passes ahead of the clear
  // and 2D drawing before them (see above). Each pass sets its own GL state (pass_state.h).
  void PrepareToDraw();
  // The renderer of the recorded models and shadow passes, or nullptr: without one they are
  // dropped. Render3D attaches itself while it lives.
  void Attach3D(Render3D* render3d) { render3d_ = render3d; }
  // Called by the executor's 3D renderer before a lit draw: the pending clear and the 2D
  // drawing recorded before the model go to GL first.
  void DrawHeldPicture();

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
  // ---- Recording the 3D drawing ----
  // A model as `scene` places and lights it now, with the blend mode.
  void RecordModel(int model, const Scene& scene, const BlendState& blend);
  // A shadow pass into the map, over the area `scene` gives it now; and its end.
  void RecordShadowBegin(int shadowMap, const Scene& scene);
  void RecordShadowEnd() {
    record_.AddShadowEnd();
    holds3D_ = true;
  }
  // Whether models or shadow passes are recorded (the 3D renderer draws them before it goes).
  bool Holds3D() const { return holds3D_; }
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
  void Draw3D(const FrameRecord::Command& command);

  bool pending_ = false;
  bool rasterize_ = true;    // asked for the frames from the next clear on
  bool discarding_ = false;  // GL_RASTERIZER_DISCARD is on
  PassTarget target_;
  float r_ = 0.0f, g_ = 0.0f, b_ = 0.0f;
  FrameRecord record_;
  bool holds3D_ = false;
  Render3D* render3d_ = nullptr;
  // While the executor runs: the commands it has reached, and those of them already drawn
  // into the picture.
  std::size_t reached_ = 0, pictureDrawnTo_ = 0;
  std::vector<unsigned> textDrawnFrom_;  // this frame's text handed to GL read these
  QuadPass quadPass_;
  TextPass textPass_;
};
