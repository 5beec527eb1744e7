// The frame's 2D drawing as the renderer records it, checked as plain data without GL: the
// order of the draws, the runs of text that go to GL in one draw, and the textures a record
// reads (which must outlive it).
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

}  // namespace
