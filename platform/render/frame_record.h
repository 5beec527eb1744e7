// frame_record.h -- a frame's 2D drawing as plain data, in the order the kit was asked for it:
// textured quads (images, rectangles), clears of parts of the picture, and runs of text lines.
// FrameState records them and its executor draws them, in order, when the picture is next
// drawn on in 3D, read back or shown (frame_state.h).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/render/blend.h"
#include "platform/render/pass_state.h"
#include "platform/text/text_batch.h"

// One textured quad of the 2D pass.
struct QuadDraw {
  struct Corner {
    float x, y, u, v;  // in screen pixels; texture coordinates
  };
  enum Shade { kImage = 0, kOpaqueImage = 1 };  // with the image's alpha, or solid

  Corner corners[4];  // top-left, top-right, bottom-left, bottom-right
  unsigned texture = 0;
  Shade shade = kImage;
  unsigned color = 0xFFFFFFu;  // 0xRRGGBB, times the texels
  BlendState blend;
  // Each pixel's centre falls on a texel's centre: the nearest texel is sampled.
  bool onTexelCentres = false;
  PassTarget target;
};

// The colour (r, g, b) over a rectangle of the picture, GL rows from the bottom.
struct ClearDraw {
  int x = 0, y = 0, width = 0, height = 0;
  float r = 0.0f, g = 0.0f, b = 0.0f;
  PassTarget target;
};

class FrameRecord {
 public:
  enum class Kind { kQuad, kClear, kText };
  struct Command {
    Kind kind;
    std::size_t index;  // into the draws of its kind
  };

  bool empty() const { return commands_.empty(); }
  void AddQuad(const QuadDraw& quad);
  void AddClear(const ClearDraw& clear);
  // Joins the last run of text where it can (the same texture, blend and target, and room in
  // the run), else starts a run.
  void AddText(unsigned texture, const BlendState& blend, const PassTarget& target,
               const TextQuad& quad);
  // Whether a recorded run of text, or any recorded drawing, reads the texture.
  bool ReadsText(unsigned texture) const;
  bool Reads(unsigned texture) const;

  const std::vector<Command>& commands() const { return commands_; }
  const QuadDraw& quad(std::size_t i) const { return quads_[i]; }
  const ClearDraw& clear(std::size_t i) const { return clears_[i]; }
  const TextBatch& text(std::size_t i) const { return texts_[i]; }
  // Empties the record, keeping its room for the next frame.
  void Clear();

 private:
  std::vector<Command> commands_;
  std::vector<QuadDraw> quads_;
  std::vector<ClearDraw> clears_;
  std::vector<TextBatch> texts_;
};
