// sample_count.cpp -- the kit's choice of anti-aliasing.
#include "platform/window/sample_count.h"

#include <cstring>

// Picks the multisample count: a valid override wins, then a software renderer, matched by
// case-sensitive substring, forces 0, then the request stands.
bool IsSoftwareRenderer(const std::string& rendererName) {
  for (const char* software : {"llvmpipe", "softpipe", "swrast"}) {
    if (rendererName.find(software) != std::string::npos) return true;
  }
  return false;
}

int SampleOverride(const char* value) {
  if (value == nullptr) return -1;
  for (const char* accepted : {"0", "2", "4", "8"}) {
    // Exact matches are single digits, so "8" gives 8, while "16" or "4x" falls through to -1.
    if (std::strcmp(value, accepted) == 0) return value[0] - '0';
  }
  return -1;
}

int ChooseSamples(int requested, const std::string& rendererName, int override) {
  // An override of 0 counts too, turning multisampling off on hardware.
  if (override >= 0) return override;
  if (IsSoftwareRenderer(rendererName)) return 0;
  return requested > 1 ? requested : 0;
}
