// frame_record.cpp -- the frame's recorded 2D drawing.
#include "platform/render/frame_record.h"

#include <algorithm>

void FrameRecord::AddQuad(const QuadDraw& quad) {
  commands_.push_back(Command{Kind::kQuad, quads_.size()});
  quads_.push_back(quad);
}

void FrameRecord::AddClear(const ClearDraw& clear) {
  commands_.push_back(Command{Kind::kClear, clears_.size()});
  clears_.push_back(clear);
}

void FrameRecord::AddText(unsigned texture, const BlendState& blend, const PassTarget& target,
                          const TextQuad& quad) {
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

void FrameRecord::Clear() {
  commands_.clear();
  quads_.clear();
  clears_.clear();
  texts_.clear();
}
