// needs.h -- a case that needs something beyond the build's own (root, a mount, a network
// share) skips where it is missing, naming it in one line, as a whole test does with NEEDS
// (cmake/TesvariTests.cmake). scripts/test installs everything, so in CI (TESVARI_NO_SKIPS=1)
// the case fails instead.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

inline bool NoSkips() {
  const char* value = std::getenv("TESVARI_NO_SKIPS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// SKIP_UNLESS(have, what): goes on only when `have`; else skips (or fails) saying `what` is
// missing. A statement of its own, in a test body or a fixture's SetUp.
#define SKIP_UNLESS(have, what)                                                          \
  do {                                                                                   \
    if (!(have)) {                                                                       \
      if (NoSkips()) {                                                                   \
        GTEST_FAIL() << "missing: " << what << " (TESVARI_NO_SKIPS=1 fails the case)";   \
      }                                                                                  \
      GTEST_SKIP() << "missing: " << what;                                               \
    }                                                                                    \
  } while (false)

#define SKIP_UNLESS_ROOT() SKIP_UNLESS(::geteuid() == 0, "root (the case hands files to another user)")
