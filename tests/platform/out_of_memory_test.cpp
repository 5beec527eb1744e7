// out_of_memory_test.cpp -- running out of memory ends a program that asked for it with one line
// and status 1; a crash with memory to spare stays a crash. Each case runs in a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/out_of_memory.h"

namespace {

struct Ending {
  int status = -1;  // exit status, or 128 + the signal
  std::string said;
};

// Runs what in a child under an address-space limit of limitMiB (0: none), with the handler
// installed; what the child says on stderr is kept.
template <typename What>
Ending InChild(rlim_t limitMiB, What what, void (*handlerBefore)(int) = nullptr) {
  const std::string said = ::testing::TempDir() + "tesvari-oom-" + std::to_string(::getpid());
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (std::freopen(said.c_str(), "w", stderr) == nullptr) ::_exit(125);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (limitMiB != 0) {
      const rlimit limit{limitMiB << 20, limitMiB << 20};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    }
    if (handlerBefore != nullptr) ::signal(SIGSEGV, handlerBefore);
    EndOnOutOfMemory();
    what();
    ::_exit(0);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  Ending ending;
  ending.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  std::ifstream in(said);
  ending.said.assign(std::istreambuf_iterator<char>(in), {});
  std::remove(said.c_str());
  return ending;
}

// Reserves the address space until no more is left.
void FillAddressSpace() {
  for (size_t size = size_t{1} << 30; size >= 4096;) {
    if (::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) ==
        MAP_FAILED) {
      size /= 2;
    }
  }
}

// A limit 512 MiB above what this process has mapped already (its libraries, its heap).
rlim_t LimitMiB() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  statm >> pages;
  return static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) >> 20) + 512;
}

std::string Line(rlim_t limitMiB, const std::string& doing = "") {
  return "tesvari: out of memory" + (doing.empty() ? "" : " while " + doing) +
         " (the address space is limited to " + std::to_string(limitMiB) +
         " MiB: ulimit -v); the game ends\n";
}

TEST(OutOfMemory, AnAllocationThatCannotBeMetEndsWithOneLine) {
  const rlim_t limit = LimitMiB();
  const Ending ending = InChild(limit, [] {
    std::vector<char*> kept;
    for (;;) kept.push_back(new char[64 << 20]);  // never met past 512 MiB
  });
  EXPECT_EQ(ending.status, 1);
  EXPECT_EQ(ending.said, Line(limit));
}

// The line says what the game was doing, as the innermost DoingNow says it.
TEST(OutOfMemory, TheLineSaysWhatWasBeingDone) {
  const rlim_t limit = LimitMiB();
  const Ending ending = InChild(limit, [] {
    const DoingNow loading("loading ", "dataQV/go.png");
    {
      const DoingNow font("opening the font ", "Consolas");
    }
    std::vector<char*> kept;
    for (;;) kept.push_back(new char[64 << 20]);
  });
  EXPECT_EQ(ending.status, 1);
  EXPECT_EQ(ending.said, Line(limit, "loading dataQV/go.png"));
  const Ending compiling = InChild(limit, [] {
    const DoingNow doing("compiling the shaders of the ", "2D text", " program");
    FillAddressSpace();
    ::raise(SIGSEGV);
  });
  EXPECT_EQ(compiling.status, 1);
  EXPECT_EQ(compiling.said, Line(limit, "compiling the shaders of the 2D text program"));
}

// A crash once nothing is left (as a GL driver's null pointer after a failed allocation) is the
// memory running out; the same crash with room left is a crash.
TEST(OutOfMemory, ACrashIsTheMemoryOnlyWhenNoneIsLeft) {
  const rlim_t limit = LimitMiB();
  const Ending full = InChild(limit, [] {
    FillAddressSpace();
    ::raise(SIGSEGV);
  });
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.said, Line(limit));
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS}) {
    const Ending crash = InChild(limit, [signal] { ::raise(signal); });
    EXPECT_EQ(crash.status, 128 + signal) << crash.said;
    EXPECT_EQ(crash.said, "");
  }
  // A handler set before (a sanitizer's) still gets a crash that is not the memory.
  const Ending chained = InChild(
      limit, [] { ::raise(SIGSEGV); }, [](int) { ::_exit(7); });
  EXPECT_EQ(chained.status, 7) << chained.said;
  // Without a limit, the line names none.
  const Ending noLimit = InChild(0, [] {
    FillAddressSpace();
    ::raise(SIGABRT);
  });
  EXPECT_EQ(noLimit.status, 1);
  EXPECT_EQ(noLimit.said, "tesvari: out of memory; the game ends\n");
}

TEST(OutOfMemory, RoomIsFoundWithoutTakingIt) {
  const Ending ending = InChild(LimitMiB(), [] {
    if (!AddressSpaceHasRoom(64 << 20) || AddressSpaceHasRoom(size_t{1} << 30)) ::_exit(2);
    // Asking took nothing: the room is still there.
    for (int i = 0; i < 100; ++i) {
      if (!AddressSpaceHasRoom(256 << 20)) ::_exit(3);
    }
  });
  EXPECT_EQ(ending.status, 0) << ending.said;
}

}  // namespace
