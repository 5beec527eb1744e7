// out_of_memory.cpp -- one line and status 1 when memory runs out.
#include "platform/out_of_memory.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// What a thread's heap reserves in glibc (64 MiB of address space on 64-bit systems), the
// largest reservation a GL driver makes as a matter of course: a crash while not even that
// much is left is taken for the memory running out.
constexpr unsigned long long kRoomToGoOn = 64ULL << 20;

char limitNote[96];  // " (the address space is limited to N MiB: ulimit -v)", or nothing
char doing[160];     // what a DoingNow says, or nothing

void Put(const char* text) {
  const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)written;
}

// Only write and _exit: this runs where no memory is left, also in a crash handler. Where two
// threads run out at once, the first says it and the other waits for the end.
[[noreturn]] void SayAndEnd() {
  static std::atomic_flag said = ATOMIC_FLAG_INIT;
  if (said.test_and_set()) {
    for (;;) ::pause();
  }
  Put("tesvari: out of memory");
  if (doing[0] != '\0') {
    Put(" while ");
    Put(doing);
  }
  Put(limitNote);
  Put("; the game ends\n");
  ::_exit(1);
}

void OnFailedAllocation() { SayAndEnd(); }

// The handlers the crash signals had before (the default, or a sanitizer's).
struct sigaction previous[NSIG];

void OnCrash(int signal) {
  if (!AddressSpaceHasRoom(kRoomToGoOn)) SayAndEnd();
  // Not the memory: the crash goes on as it would have, to the handler before.
  ::sigaction(signal, &previous[signal], nullptr);
  ::raise(signal);
}

// The crash handler runs on a stack of its own, in case the crash was the stack's.
alignas(16) char crashStack[64 * 1024];

}  // namespace

void EndOnOutOfMemory() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    std::snprintf(limitNote, sizeof limitNote,
                  " (the address space is limited to %llu MiB: ulimit -v)",
                  static_cast<unsigned long long>(limit.rlim_cur >> 20));
  }
  std::set_new_handler(OnFailedAllocation);

  stack_t stack{};
  stack.ss_sp = crashStack;
  stack.ss_size = sizeof crashStack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = OnCrash;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGABRT}) ::sigaction(signal, &action, &previous[signal]);
}

void EndOutOfMemory() { SayAndEnd(); }

bool AddressSpaceHasRoom(unsigned long long bytes) {
  void* room =
      ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  ::munmap(room, bytes);
  return true;
}

DoingNow::DoingNow(const char* what, const char* detail, const char* tail) {
  std::memcpy(before_, doing, sizeof before_);
  std::snprintf(doing, sizeof doing, "%s%s%s", what, detail, tail);
}

DoingNow::~DoingNow() { std::memcpy(doing, before_, sizeof doing); }
