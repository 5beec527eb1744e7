// frame_record.cpp -- the frame's recorded drawing.
#include "platform/render/frame_record.h"

#include <algorithm>

// Keeps drawing in the order it was asked for: a command list gives the order, and each command's
// index points into the vector holding that kind's data. An index is the vector's size just before
// its entry is added, so the two pushes must stay paired. Text lines and scene looks are shared
// with the entry before where they match, and a flag tracks whether the picture itself gets drawn
// on.
void FrameRecord::AddQuad(const QuadDraw& quad) {
  commands_.push_back(Command{Kind::kQuad, quads_.size()});
  drawsIntoPicture_ = true;
  quads_.push_back(quad);
}

void FrameRecord::AddClear(const ClearDraw& clear) {
  commands_.push_back(Command{Kind::kClear, clears_.size()});
  drawsIntoPicture_ = true;
  clears_.push_back(clear);
}

void FrameRecord::AddText(unsigned texture, const BlendState& blend, const PassTarget& target,
                          const TextQuad& quad) {
  // Only the very last command can be joined; a quad or model in between starts a new run, so text
  // never moves past it. A last command of kind kText also guarantees that texts_ isn't empty.
  const bool joins = !commands_.empty() && commands_.back().kind == Kind::kText &&
                     texts_.back().Joins(texture, blend, target.framebuffer);
  if (!joins) {
    commands_.push_back(Command{Kind::kText, texts_.size()});
    TextBatch run;
    run.texture = texture;
    run.blend = blend;
    run.target = target;
    texts_.push_back(std::move(run));
  }
  texts_.back().quads.push_back(quad);
  drawsIntoPicture_ = true;
}

void FrameRecord::AddModel(int model, const ScenePlacement& placement, const glm::mat4& world,
                           const BlendState& blend, const SceneLook& look) {
  // The look changes a few times a frame, the models drawn with it are many.
  if (looks_.empty() || !(looks_.back() == look)) looks_.push_back(look);
  commands_.push_back(Command{Kind::kModel, models_.size()});
  models_.push_back(ModelDraw{model, placement, world, blend, looks_.size() - 1});
  // Inside a shadow pass the model goes into the map and leaves the picture as it was.
  if (!shadowPassOpen_) drawsIntoPicture_ = true;
}

void FrameRecord::AddShadowBegin(int shadowMap, const SceneShadowArea& area) {
  commands_.push_back(Command{Kind::kShadowBegin, shadowBegins_.size()});
  shadowBegins_.push_back(ShadowPassBegin{shadowMap, area});
  shadowPassOpen_ = true;
}

void FrameRecord::AddShadowEnd() {
  // An end carries no data, so its index refers to nothing.
  commands_.push_back(Command{Kind::kShadowEnd, 0});
  shadowPassOpen_ = false;
}

bool FrameRecord::ReadsText(unsigned texture) const {
  return std::any_of(texts_.begin(), texts_.end(),
                     [&](const TextBatch& run) { return run.texture == texture; });
}

bool FrameRecord::Reads(unsigned texture) const {
  return ReadsText(texture) ||
         std::any_of(quads_.begin(), quads_.end(),
                     [&](const QuadDraw& quad) { return quad.texture == texture; });
}

// Models recorded after this, with the pass still open, go on not counting as drawing into the
// picture.
void FrameRecord::Clear() {
  commands_.clear();
  quads_.clear();
  clears_.clear();
  texts_.clear();
  models_.clear();
  looks_.clear();
  shadowBegins_.clear();
  // A shadow pass begun stays open across the frame's drawing so far being carried out.
  drawsIntoPicture_ = false;
}
