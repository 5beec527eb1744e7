// clock.h -- a clock for bounded waits, and a pause.
#pragma once

namespace files {

// Milliseconds on a clock that never jumps (the wall clock may).
long MonotonicMs();
void SleepMs(int ms);

}  // namespace files
