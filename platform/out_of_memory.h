// out_of_memory.h -- the game's end when memory runs out: one line and status 1, not a crash.
#pragma once

// From here on, running out of memory ends the program at once with one line on stderr,
// "tesvari: out of memory while DOING (the address space is limited to N MiB: ulimit -v); the
// game ends" (what was being done as a DoingNow says, the limit where one is set), and exit
// status 1, instead of an uncaught exception or a crash:
// - an allocation by operator new that cannot be met, in the game or in a library's C++ (the
//   GL driver's shader compiler among them): there is nothing the game could go on with;
// - a crash (SIGSEGV, SIGBUS, SIGABRT) while the address space has no room left for what a
//   thread's heap reserves: a GL driver whose allocation fails part way through its work
//   dereferences null rather than failing. A crash with room left stays a crash.
// The line is made now, so that saying it needs no memory.
void EndOnOutOfMemory();

// Ends the program as above: for an out-of-memory error a library reports rather than a failed
// allocation of the game's (GL_OUT_OF_MEMORY).
[[noreturn]] void EndOutOfMemory();

// Whether the address space has room for bytes more now, found by reserving and releasing
// them (no page of them is touched).
bool AddressSpaceHasRoom(unsigned long long bytes);

// What the game's thread is doing while one lives, for the out-of-memory line ("compiling the
// shaders of the 2D program", "loading dataQV/go.png"); the one before comes back after it.
// Kept in a buffer of its own, so that saying it needs no memory.
class DoingNow {
 public:
  explicit DoingNow(const char* what, const char* detail = "", const char* tail = "");
  ~DoingNow();
  DoingNow(const DoingNow&) = delete;
  DoingNow& operator=(const DoingNow&) = delete;

 private:
  char before_[160];
};
