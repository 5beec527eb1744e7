// The press latch: a key held over many frames acts in the first of them only.
#include <gtest/gtest.h>

#include <string>

#include "game/press_latch.h"

namespace {

// Frames as letters: 'd' the key read down, 'u' read up, 'h' the press held back (Hold, as when
// it acted some other way), 'c' the latch cleared; the expectation marks each read frame with
// 'P' for a press and '.' for none.
std::string Presses(const std::string& frames) {
  PressLatch latch;
  std::string out;
  for (char f : frames) {
    if (f == 'h') {
      latch.Hold();
    } else if (f == 'c') {
      latch.Clear();
    } else {
      out += latch.Pressed(f == 'd') ? 'P' : '.';
    }
  }
  return out;
}

TEST(PressLatch, ActsOncePerPress) {
  const struct {
    const char* what;
    const char* frames;
    const char* presses;
  } cases[] = {
      {"never pressed", "uuu", "..."},
      {"a tap of one frame", "udu", ".P."},
      {"held for many frames", "udddddu", ".P....."},
      {"held from the first frame", "dddu", "P..."},
      {"two presses with a frame up between", "ddudd", "P..P."},
      {"pressed again after a long hold", "dduuuddd", "P....P.."},
      {"held back before the key is read", "hdddud", "....P"},
      {"held back while held: nothing until it is released", "dhdduud", "P....P"},
      {"held back while up: the next press is lost", "uhdud", "...P"},
      {"cleared while held: the same hold presses again", "ddcdd", "P.P."},
      {"cleared while up changes nothing", "ucudu", "..P."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Presses(c.frames), c.presses) << c.what;
  }
}

TEST(PressLatch, HeldSaysWhetherAPressThatActedIsStillDown) {
  PressLatch latch;
  EXPECT_FALSE(latch.held());
  latch.Pressed(true);
  EXPECT_TRUE(latch.held());
  latch.Pressed(true);
  EXPECT_TRUE(latch.held()) << "still the same press";
  latch.Pressed(false);
  EXPECT_FALSE(latch.held());
  latch.Hold();
  EXPECT_TRUE(latch.held());
  latch.Clear();
  EXPECT_FALSE(latch.held());
}

}  // namespace
