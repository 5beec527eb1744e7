// clock.cpp -- the monotonic clock in milliseconds, and a pause.
#include "files/clock.h"

#include <time.h>

namespace files {

long MonotonicMs() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000L + now.tv_nsec / 1000000L;
}

void SleepMs(int ms) {
  const struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  ::nanosleep(&pause, nullptr);
}

}  // namespace files
