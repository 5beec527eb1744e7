// test_kit.h -- the real kit started as the game starts it, for the pixel tests.
#pragma once

#include "platform/real_kit.h"

// 1000 x 600 with 4x multisampling, no sound device, frames unpaced. 0 when GL started.
inline int StartTestKit(RealKit& kit) {
  kit.SetScreenMode(1000, 600, 32, 60);
  kit.SetAntiAliasing(4, 2);
  kit.DisableSound();
  kit.SetPacing(false);
  return kit.InitLibrary();
}
