// fixtures.h -- sample files made by other tools (models, images, sounds), kept outside the
// repository: in ../shared/fixtures beside it, or wherever TESVARI_FIXTURES points.
//
// Tests that read them live in test suites named "...Fixtures" (ctest label "fixtures") and
// begin with SKIP_WITHOUT_FIXTURES(), so that a clone of the repository alone tests clean.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

inline std::string FixturesDir() {
  const char* dir = std::getenv("TESVARI_FIXTURES");
  return dir != nullptr && dir[0] != '\0' ? std::string(dir) : std::string(FIXTURES_DIR);
}

inline bool HaveFixtures() {
  struct stat st;
  return ::stat(FixturesDir().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

#define SKIP_WITHOUT_FIXTURES()                                                          \
  if (!HaveFixtures())                                                                   \
  GTEST_SKIP() << "no sample files in " << FixturesDir()                                 \
               << " (a clone of the repository alone has none; set TESVARI_FIXTURES to " \
                  "their folder)"
