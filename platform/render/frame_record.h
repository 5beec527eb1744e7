// frame_record.h -- a frame's drawing as plain data, in the order the kit was asked for it:
// textured quads (images, rectangles), clears of parts of the picture, runs of text lines,
// model draws with their placement and the scene's look copied, and the shadow passes' begins
// and ends. FrameState records them and its executor draws them, in order, when the picture
// is next read back or shown (frame_state.h).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/render/blend.h"
#include "platform/render/pass_state.h"
#include "platform/render/scene.h"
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

// A model drawn as the scene stood when it was asked for: into the map of a running shadow
// pass, or lit into the picture.
struct ModelDraw {
  int model = -1;
  ScenePlacement placement;
  glm::mat4 world{1.0f};  // of the placement
  BlendState blend;
  std::size_t look = 0;  // the record's copy of the scene's lights and camera
};

// The start of a shadow pass into a map, over the area the scene gave it then.
struct ShadowPassBegin {
  int shadowMap = -1;
  SceneShadowArea area;
};

class FrameRecord {
 public:
  enum class Kind { kQuad, kClear, kText, kModel, kShadowBegin, kShadowEnd };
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
  // A model draw, with the scene's look as it stands (shared with the draw before where it has
  // not changed).
  void AddModel(int model, const ScenePlacement& placement, const glm::mat4& world,
                const BlendState& blend, const SceneLook& look);
  void AddShadowBegin(int shadowMap, const SceneShadowArea& area);
  void AddShadowEnd();
  // Whether something recorded draws into the picture: 2D drawing, or a model outside a
  // shadow pass (as the begins and ends recorded bracket them).
  bool DrawsIntoPicture() const { return drawsIntoPicture_; }
  // Whether a recorded run of text, or any recorded drawing, reads the texture.
  bool ReadsText(unsigned texture) const;
  bool Reads(unsigned texture) const;

  const std::vector<Command>& commands() const { return commands_; }
  const QuadDraw& quad(std::size_t i) const { return quads_[i]; }
  const ClearDraw& clear(std::size_t i) const { return clears_[i]; }
  const TextBatch& text(std::size_t i) const { return texts_[i]; }
  const ModelDraw& model(std::size_t i) const { return models_[i]; }
  const SceneLook& look(std::size_t i) const { return looks_[i]; }
  const ShadowPassBegin& shadowBegin(std::size_t i) const { return shadowBegins_[i]; }
  // Empties the record, keeping its room for the next frame (and a shadow pass open).
  void Clear();

 private:
  std::vector<Command> commands_;
  std::vector<QuadDraw> quads_;
  std::vector<ClearDraw> clears_;
  std::vector<TextBatch> texts_;
  std::vector<ModelDraw> models_;
  std::vector<SceneLook> looks_;
  std::vector<ShadowPassBegin> shadowBegins_;
  bool shadowPassOpen_ = false;
  bool drawsIntoPicture_ = false;
};
