// The kit's choice of anti-aliasing: none on software GL, the game's on hardware, the
// player's TESVARI_MSAA over both; and the window it opens under Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/real_kit.h"
#include "platform/window/sample_count.h"

namespace {

// Settles how many anti-aliasing samples a window gets, first as tables of plain calls and then
// through a real window. A renderer's name is classed as software or hardware, the override's text
// is parsed to a count or -1, and both are combined with the count asked for. The last test runs
// the same chain through the kit, reading back the count the open window reports.
TEST(SampleCount, SoftwareRenderersAreKnownByName) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer (swrast)", true},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

// Here -1 means no override, which has to stay apart from 0, a valid override that turns
// anti-aliasing off. The whole text must match: a lenient number parse would read "4x" and " 4" as
// 4.
TEST(SampleCount, OnlyTheListedOverridesCount) {
  struct Case {
    const char* value;
    int samples;
  };
  const Case cases[] = {{"0", 0},   {"2", 2},  {"4", 4},  {"8", 8},  {"1", -1}, {"16", -1},
                        {"4x", -1}, {" 4", -1}, {"", -1}, {"-4", -1}, {"on", -1}};
  for (const Case& c : cases) EXPECT_EQ(SampleOverride(c.value), c.samples) << c.value;
  EXPECT_EQ(SampleOverride(nullptr), -1);
}

TEST(SampleCount, TheOverrideWinsThenTheRendererDecides) {
  struct Case {
    int requested;
    const char* renderer;
    int override;
    int samples;
  };
  // With -1 the renderer decides, so 4 becomes 0 on llvmpipe and stays 4 on hardware. A request
  // for 1 comes out as 0, and an override of 2 wins even over a request for 0.
  const Case cases[] = {
      {4, "llvmpipe (LLVM 15.0.6, 256 bits)", -1, 0},
      {4, "AMD Radeon RX 6600", -1, 4},
      {0, "AMD Radeon RX 6600", -1, 0},
      {1, "AMD Radeon RX 6600", -1, 0},
      {4, "llvmpipe (LLVM 15.0.6, 256 bits)", 4, 4},
      {4, "llvmpipe (LLVM 15.0.6, 256 bits)", 8, 8},
      {4, "AMD Radeon RX 6600", 0, 0},
      {0, "AMD Radeon RX 6600", 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseSamples(c.requested, c.renderer, c.override), c.samples)
        << c.requested << " asked, " << c.renderer << ", override " << c.override;
  }
}

// The window opened under Xvfb (llvmpipe, which offers 1 or 4 samples) with each setting.
TEST(SampleCount, TheWindowIsOpenedWithTheChosenSamples) {
  struct Case {
    const char* env;  // null: unset
    int samples;
  };
  // Each round asks for 4 samples, so the 0 for an unset variable is the software rule at work,
  // and "bogus" falls back to that same rule.
  const Case cases[] = {{nullptr, 0}, {"0", 0}, {"4", 4}, {"bogus", 0}};
  for (const Case& c : cases) {
    if (c.env != nullptr) {
      setenv("TESVARI_MSAA", c.env, 1);
    } else {
      unsetenv("TESVARI_MSAA");
    }
    RealKit kit;
    kit.SetScreenMode(1000, 600, 32, 60);
    kit.SetAntiAliasing(4, 2);
    kit.DisableSound();
    ASSERT_EQ(kit.InitLibrary(), 0) << "no GL 3.3 context; run under xvfb-run";
    if (kit.RendererName().find("llvmpipe") == std::string::npos) {
      GTEST_SKIP() << "the counts are llvmpipe's";
    }
    EXPECT_EQ(kit.SampleCount(), c.samples) << (c.env != nullptr ? c.env : "unset");
    kit.EndLibrary();
  }
  unsetenv("TESVARI_MSAA");
}

}  // namespace
