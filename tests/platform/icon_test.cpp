// The game's icon: the window's 64 x 64 picture keeps its pixels now that the same design is
// also drawn larger and as an SVG for the desktop (the package test compares those).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/window/icon.h"

namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

TEST(GameIcon, TheWindowsIconKeepsItsPixels) {
  // The checksum of the icon as the window has always shown it.
  const std::vector<uint8_t> icon = MakeGameIcon();
  ASSERT_EQ(icon.size(), 64u * 64u * 4u);
  EXPECT_EQ(Fnv1a(icon), 0xa4903d83cdab56c5ull);
  EXPECT_EQ(MakeGameIcon(64), icon);
}

}  // namespace
