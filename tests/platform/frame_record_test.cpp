// The frame's drawing as the renderer records it, checked as plain data without GL: the order
// of the draws, the runs of text that go to GL in one draw, the textures a record reads (which
// must outlive it), and the model draws with the scene copied as it stood.
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/frame_record.h"

namespace {

using Kind = FrameRecord::Kind;

TextQuad Line(int x) { return MakeTextQuad(64, 64, 0, 0, 10, 8, x, 20, 0xFFFFFFu); }

std::vector<Kind> KindsOf(const FrameRecord& record) {
  std::vector<Kind> kinds;
  for (const FrameRecord::Command& c : record.commands()) kinds.push_back(c.kind);
  return kinds;
}

// Lines of text join the run before them while nothing else comes between and they share its
// texture, blend and target; anything else starts a run of its own, in the order drawn.
TEST(FrameRecord, TextJoinsTheRunBeforeItOnlyWhereNothingChanged) {
  const BlendState none, alpha{1, 128};
  const PassTarget screen{0, 1000, 600}, offscreen{7, 1000, 600};
  FrameRecord record;
  record.AddText(5, none, screen, Line(0));
  record.AddText(5, none, screen, Line(10));  // joins
  record.AddText(6, none, screen, Line(20));  // another texture
  record.AddText(6, alpha, screen, Line(30));  // another blend
  record.AddText(6, alpha, offscreen, Line(40));  // another target
  QuadDraw image;
  image.texture = 9;
  record.AddQuad(image);
  record.AddText(6, alpha, offscreen, Line(50));  // after a quad: a run of its own
  record.AddClear(ClearDraw{0, 0, 10, 10, 1, 0, 0, screen});
  EXPECT_EQ(KindsOf(record), (std::vector<Kind>{Kind::kText, Kind::kText, Kind::kText,
                                                Kind::kText, Kind::kQuad, Kind::kText,
                                                Kind::kClear}));
  const std::vector<FrameRecord::Command>& commands = record.commands();
  const size_t runQuads[] = {2, 1, 1, 1};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(record.text(commands[i].index).quads.size(), runQuads[i]) << "run " << i;
  }
  EXPECT_EQ(record.text(commands[0].index).quads[1].rect[0], 10.0f) << "in the order drawn";
  EXPECT_EQ(record.text(commands[5].index).quads[0].rect[0], 50.0f);
  EXPECT_EQ(record.quad(commands[4].index).texture, 9u);
}

// A run holds as many quads as the text shader takes in one draw.
TEST(FrameRecord, ARunHoldsAsManyQuadsAsOneDrawTakes) {
  FrameRecord record;
  for (int i = 0; i < TextBatch::kMaxQuads + 1; ++i) {
    record.AddText(5, BlendState{}, PassTarget{0, 1000, 600}, Line(i));
  }
  ASSERT_EQ(record.commands().size(), 2u);
  EXPECT_EQ(record.text(record.commands()[0].index).quads.size(),
            static_cast<size_t>(TextBatch::kMaxQuads));
  EXPECT_EQ(record.text(record.commands()[1].index).quads.size(), 1u);
}

TEST(FrameRecord, KnowsTheTexturesItReadsUntilCleared) {
  FrameRecord record;
  QuadDraw image;
  image.texture = 3;
  record.AddQuad(image);
  record.AddText(4, BlendState{}, PassTarget{0, 1000, 600}, Line(0));
  EXPECT_TRUE(record.Reads(3));
  EXPECT_FALSE(record.ReadsText(3)) << "an image is no text";
  EXPECT_TRUE(record.Reads(4));
  EXPECT_TRUE(record.ReadsText(4));
  EXPECT_FALSE(record.Reads(5));
  record.Clear();
  EXPECT_TRUE(record.empty());
  EXPECT_FALSE(record.Reads(3));
  EXPECT_FALSE(record.Reads(4));
}

// A model draw keeps the placement, blend and look of the moment it was recorded: the scene
// the kit goes on writing is not what the executor draws with. Draws in a row share one copy
// of the look while it stays the same.
TEST(FrameRecord, AModelDrawKeepsTheSceneAsItStoodWhenRecorded) {
  Scene scene(1000, 600);
  scene.models.resize(2);
  scene.models[1].position = glm::vec3(5, 6, 7);
  scene.models[1].opacity = 0.5f;
  const BlendState alpha{1, 128}, add{2, 255};
  FrameRecord record;
  record.AddModel(1, scene.models[1], glm::mat4(2.0f), alpha, scene);
  record.AddModel(0, scene.models[0], glm::mat4(1.0f), alpha, scene);  // the same look
  scene.models[1].position = glm::vec3(-1, -1, -1);
  scene.sun.on = false;
  scene.LookAt(glm::vec3(0, 10, 0), glm::vec3(0, 10, 10));
  record.AddModel(1, scene.models[1], glm::mat4(3.0f), add, scene);
  EXPECT_EQ(KindsOf(record), (std::vector<Kind>{Kind::kModel, Kind::kModel, Kind::kModel}));

  const ModelDraw& first = record.model(record.commands()[0].index);
  EXPECT_EQ(first.model, 1);
  EXPECT_EQ(first.placement.position, glm::vec3(5, 6, 7)) << "where the model stood then";
  EXPECT_EQ(first.placement.opacity, 0.5f);
  EXPECT_EQ(first.world, glm::mat4(2.0f));
  EXPECT_EQ(first.blend.mode, alpha.mode);
  EXPECT_TRUE(record.look(first.look).sun.on) << "the sun as it shone then";
  EXPECT_EQ(record.model(record.commands()[1].index).look, first.look) << "unchanged: shared";

  const ModelDraw& last = record.model(record.commands()[2].index);
  EXPECT_NE(last.look, first.look);
  EXPECT_EQ(last.placement.position, glm::vec3(-1, -1, -1));
  EXPECT_EQ(last.blend.mode, add.mode);
  EXPECT_FALSE(record.look(last.look).sun.on);
  EXPECT_EQ(record.look(last.look).eye, glm::vec3(0, 10, 0));
  EXPECT_TRUE(record.look(last.look) == scene) << "the look is the scene's";
}

// The shadow pass is recorded in its place with the area its map had then; the models between
// its begin and end go into the map, not the picture, so they leave a full-picture clear free to
// take over the frame's clear.
TEST(FrameRecord, ModelsInAShadowPassDoNotDrawIntoThePicture) {
  Scene scene;
  scene.models.resize(1);
  scene.shadowAreas.resize(1);
  scene.shadowAreas[0].Span(MakeVec3(-1, -2, -3), MakeVec3(1, 2, 3));
  FrameRecord record;
  record.AddShadowBegin(0, scene.shadowAreas[0]);
  scene.shadowAreas[0].Span(MakeVec3(0, 0, 0), MakeVec3(9, 9, 9));
  record.AddModel(0, scene.models[0], glm::mat4(1.0f), BlendState{}, scene);
  EXPECT_FALSE(record.DrawsIntoPicture()) << "a caster";
  record.Clear();  // the drawing so far carried out in the middle of the pass
  record.AddModel(0, scene.models[0], glm::mat4(1.0f), BlendState{}, scene);
  EXPECT_FALSE(record.DrawsIntoPicture()) << "still a caster: the pass is open";
  record.AddShadowEnd();
  EXPECT_FALSE(record.DrawsIntoPicture());
  record.AddModel(0, scene.models[0], glm::mat4(1.0f), BlendState{}, scene);
  EXPECT_TRUE(record.DrawsIntoPicture()) << "lit after the pass";
  EXPECT_EQ(KindsOf(record), (std::vector<Kind>{Kind::kModel, Kind::kShadowEnd, Kind::kModel}));

  record.Clear();
  EXPECT_FALSE(record.DrawsIntoPicture());
  record.AddShadowBegin(0, scene.shadowAreas[0]);
  const ShadowPassBegin& begin = record.shadowBegin(record.commands()[0].index);
  EXPECT_EQ(begin.shadowMap, 0);
  EXPECT_EQ(begin.area.boxMax, glm::vec3(9, 9, 9)) << "the area as it stood at the begin";
  record.AddShadowEnd();
  QuadDraw image;
  record.AddQuad(image);
  EXPECT_TRUE(record.DrawsIntoPicture()) << "2D drawing";
}

}  // namespace
