// frame_state.cpp -- the held-back clear at the start of a frame, the recorded drawing and the
// executor that draws it.
#include "platform/render/frame_state.h"

#include "platform/render/render3d.h"
#include "platform/render/scene_model.h"

#include <epoxy/gl.h>

#include <algorithm>

// Runs a frame from its recorded drawing to GL. Draws are recorded with the target and scene
// values of that moment; PrepareToDraw later walks them, handing 3D commands to the renderer as it
// reaches them, while DrawHeldPicture makes the pending clear and catches up on the 2D ones. A new
// clear or a change of target first carries out what is recorded, because that belongs to the old
// picture.
void FrameState::RequestClear(unsigned framebuffer, int width, int height) {
  if (!record_.empty()) PrepareToDraw();
  // The two flags should be opposites, so equal values mean the setting has changed: with both
  // false, discarding_ becomes true and GL stops rasterizing. Switching here, after the old
  // drawing is done, keeps that drawing under the old setting.
  if (discarding_ == rasterize_) {
    discarding_ = !rasterize_;
    if (discarding_) {
      glEnable(GL_RASTERIZER_DISCARD);
    } else {
      glDisable(GL_RASTERIZER_DISCARD);
    }
  }
  // Emptied after PrepareToDraw, which adds the textures of the text it draws.
  textDrawnFrom_.clear();
  pending_ = true;
  target_ = PassTarget{framebuffer, width, height};
  r_ = g_ = b_ = 0.0f;
}

void FrameState::DrawInto(unsigned framebuffer, int width, int height) {
  // Must come before the new target is set: a pending clear goes to target_ and would otherwise
  // wipe the wrong framebuffer.
  PrepareToDraw();
  target_ = PassTarget{framebuffer, width, height};
}

void FrameState::PrepareToDraw() {
  const std::vector<FrameRecord::Command>& commands = record_.commands();
  reached_ = pictureDrawnTo_ = 0;
  // reached_ is a member so that DrawHeldPicture, if called during a 3D draw, knows how far to go.
  // For quad, model, text: at the model reached_ is 1, so such a call draws the quad alone, and
  // the call after the loop, with 3, draws the text.
  for (; reached_ < commands.size(); ++reached_) {
    const FrameRecord::Command& command = commands[reached_];
    if (command.kind == FrameRecord::Kind::kModel ||
        command.kind == FrameRecord::Kind::kShadowBegin ||
        command.kind == FrameRecord::Kind::kShadowEnd) {
      Draw3D(command);
    }
  }
  // Draws the 2D commands left over, and makes a pending clear even when nothing was recorded.
  DrawHeldPicture();
  record_.Clear();
  holds3D_ = false;
  reached_ = pictureDrawnTo_ = 0;
}

void FrameState::DrawHeldPicture() {
  if (pending_) CarryOutClear();
  const std::vector<FrameRecord::Command>& commands = record_.commands();
  // Goes on from where the last call stopped and excludes the command at reached_, so no 2D
  // command is drawn twice in a walk.
  for (; pictureDrawnTo_ < reached_ && pictureDrawnTo_ < commands.size(); ++pictureDrawnTo_) {
    const FrameRecord::Command& command = commands[pictureDrawnTo_];
    switch (command.kind) {
      case FrameRecord::Kind::kQuad:
        quadPass_.Draw(record_.quad(command.index));
        break;
      case FrameRecord::Kind::kClear:
        Draw(record_.clear(command.index));
        break;
      case FrameRecord::Kind::kText:
        Draw(record_.text(command.index));
        break;
      case FrameRecord::Kind::kModel:
      case FrameRecord::Kind::kShadowBegin:
      case FrameRecord::Kind::kShadowEnd:
        break;  // drawn by the executor where it reached them
    }
  }
}

void FrameState::Draw3D(const FrameRecord::Command& command) {
  // Without a renderer the 3D commands are passed over, and the 2D drawing still comes out.
  if (render3d_ == nullptr) return;
  switch (command.kind) {
    case FrameRecord::Kind::kModel: {
      const ModelDraw& draw = record_.model(command.index);
      render3d_->Draw(draw, record_.look(draw.look));
      break;
    }
    case FrameRecord::Kind::kShadowBegin: {
      const ShadowPassBegin& begin = record_.shadowBegin(command.index);
      render3d_->BeginShadowPass(begin.shadowMap, begin.area);
      break;
    }
    case FrameRecord::Kind::kShadowEnd:
      render3d_->EndShadowPass();
      break;
    default:
      break;
  }
}

void FrameState::RecordModel(int model, const Scene& scene, const BlendState& blend) {
  if (model < 0 || static_cast<std::size_t>(model) >= scene.models.size()) return;
  const ScenePlacement& placement = scene.models[model];
  // Placement, matrix and look are stored by value, so the scene can change for the next model
  // without altering this draw.
  record_.AddModel(model, placement, ModelMatrix(placement), blend, scene);
  holds3D_ = true;
}

void FrameState::RecordShadowBegin(int shadowMap, const Scene& scene) {
  if (shadowMap < 0 || static_cast<std::size_t>(shadowMap) >= scene.shadowAreas.size()) return;
  record_.AddShadowBegin(shadowMap, scene.shadowAreas[shadowMap]);
  holds3D_ = true;
}

void FrameState::RecordQuad(QuadDraw quad) {
  // The target current now goes with the quad, replacing whatever the caller had set.
  quad.target = target_;
  record_.AddQuad(quad);
}

void FrameState::ClearRectangle(int x, int y, int width, int height, float r, float g,
                                float b) {
  if (CanTakeOverClear(x, y, width, height)) {
    r_ = r;
    g_ = g;
    b_ = b;
    return;
  }
  record_.AddClear(ClearDraw{x, y, width, height, r, g, b, target_});
}

// Shadow passes and the models inside them don't stand in the way, so a background rectangle asked
// for after the shadow map can still become the clear's colour. On a 640 x 480 target, (0, 0, 640,
// 480) qualifies, while the same size at x = 1 leaves a column uncovered and is recorded instead.
bool FrameState::CanTakeOverClear(int x, int y, int width, int height) const {
  // What is recorded lies on the picture before the rectangle does: it is drawn over the
  // clear first.
  return !record_.DrawsIntoPicture() && pending_ && x <= 0 && y <= 0 && x + width >= target_.width &&
         y + height >= target_.height;
}

void FrameState::HoldText(unsigned texture, const BlendState& blend, const TextQuad& quad) {
  record_.AddText(texture, blend, target_, quad);
}

void FrameState::ReleaseTexture(unsigned texture) {
  // Recorded quads and text hold just the texture's name, so they must be drawn while it still has
  // the contents they were recorded with.
  if (record_.Reads(texture)) PrepareToDraw();
}

bool FrameState::TextReads(unsigned texture) const {
  // Text already drawn counts too: its texture is reported as read until the next RequestClear.
  return record_.ReadsText(texture) || TextDrawnFrom(texture);
}

bool FrameState::TextDrawnFrom(unsigned texture) const {
  return std::find(textDrawnFrom_.begin(), textDrawnFrom_.end(), texture) !=
         textDrawnFrom_.end();
}

void FrameState::CarryOutClear() {
  // The scissor and masks would limit glClear, so they are reset first. None of this state is
  // restored: the target stays bound with the scissor off.
  pending_ = false;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.framebuffer);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(r_, g_, b_, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void FrameState::Draw(const ClearDraw& clear) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, clear.target.framebuffer);
  // The scissor confines the clear to the rectangle, and depth is left alone. It is switched off
  // again so that it doesn't cut later drawing.
  glEnable(GL_SCISSOR_TEST);
  glScissor(clear.x, clear.y, clear.width, clear.height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

void FrameState::Draw(const TextBatch& run) {
  textPass_.Draw(run.quads, run.texture, run.blend, run.target);
  // Each texture is listed once, however many runs use it.
  if (!TextDrawnFrom(run.texture)) textDrawnFrom_.push_back(run.texture);
}
