// file_worker_test.cpp -- the game's file thread: a frame waits for a job a bounded time on the
// clock (longer on a local disk than on a share), never behind a job a wait gave up on; pauses
// on purpose do not count; the jobs run in the order they were given; the end is bounded too.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ranking/file_worker.h"

namespace {

// A file call that does not return until the test lets it: the thread sleeps in the kernel.
struct Gate {
  std::atomic<bool> open{false};
  void Pass() const {
    while (!open) ::usleep(1000);
  }
};

double ThreadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

TEST(FileWorker, AJobAsleepOnAShareIsNotWaitedForAndNothingWaitsBehindIt) {
  FileWorker worker;
  Gate gate;
  std::vector<int> ran;
  const FileWorker::Ticket stalled = worker.Post([&](FileWorker::Job&) {
    gate.Pass();
    ran.push_back(1);
  });
  // A hang here is the fault: the wait must give up on a worker that sleeps in its call.
  EXPECT_FALSE(worker.Wait(stalled));
  const FileWorker::Ticket next = worker.Post([&](FileWorker::Job&) { ran.push_back(2); });
  EXPECT_FALSE(worker.Wait(next)) << "a wait behind a stalled job returns at once";
  EXPECT_FALSE(worker.Idle());

  gate.open = true;
  // The share answers: the jobs run in order, and waits wait again.
  const FileWorker::Ticket last = worker.Post([&](FileWorker::Job&) { ran.push_back(3); });
  while (!worker.Idle()) ::usleep(1000);
  EXPECT_TRUE(worker.Wait(last));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(worker.Wait(worker.Post([](FileWorker::Job&) {})));
}

// A local disk is borne up to kLocalDiskWaitMs, as the game always waited for its files; a pause
// on purpose between tries of a lock does not count. The jobs are a fraction of their bound; a
// machine so loaded that the worker gets no core for the rest of it may make a wait give up, but
// never before its bound has passed on top of the pause, and that is what each case holds to.
TEST(FileWorker, ALocalDiskAndPausesOnPurposeAreWaitedFor) {
  struct Case {
    const char* what;
    void (*job)(FileWorker::Job&);
    int leastWaitMs;  // how long a wait that gives up has borne the job at least
  };
  const Case cases[] = {
      {"30 ms of work on a local disk",
       [](FileWorker::Job&) {
         const double start = ThreadCpuMs();
         while (ThreadCpuMs() - start < 30.0) {
         }
       },
       FileWorker::kLocalDiskWaitMs},
      {"a 200 ms pause on purpose on a share",
       [](FileWorker::Job& job) {
         job.SetLocalDisk(false);
         job.Pause(200);
       },
       200 + FileWorker::kShareWaitMs},
      {"60 ms asleep on a local disk",
       [](FileWorker::Job& job) {
         job.SetLocalDisk(true);
         ::usleep(60 * 1000);
       },
       FileWorker::kLocalDiskWaitMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileWorker worker;
    const auto start = std::chrono::steady_clock::now();
    const bool done = worker.Wait(worker.Post(c.job));
    const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
    EXPECT_TRUE(done || waitedMs >= c.leastWaitMs)
        << "the wait gave up after " << waitedMs << " ms";
  }
}

// The same sleep on a share is a stall: the frame goes on after kShareWaitMs on the clock, long
// before the share answers (here a hang guard opens the call after 20 s), and the next local
// disk job is borne no longer than a share's.
TEST(FileWorker, AShareIsWaitedForABoundedTimeOnly) {
  FileWorker worker;
  Gate gate;
  const FileWorker::Ticket ticket = worker.Post([&](FileWorker::Job& job) {
    job.SetLocalDisk(false);
    gate.Pass();
  });
  std::thread guard([&] {
    for (int i = 0; i < 20000 && !gate.open; ++i) ::usleep(1000);
    gate.open = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(worker.Wait(ticket));
  EXPECT_FALSE(gate.open) << "the wait lasted until the share answered";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  gate.open = true;
  guard.join();
}

// The end bears what the caller gives, on the clock, pauses included.
TEST(FileWorker, TheEndWaitsNoLongerThanItsBound) {
  FileWorker worker;
  Gate gate;
  const FileWorker::Ticket ticket = worker.Post([&](FileWorker::Job& job) {
    job.Pause(50);
    gate.Pass();
  });
  std::thread guard([&] {
    for (int i = 0; i < 20000 && !gate.open; ++i) ::usleep(1000);
    gate.open = true;
  });
  EXPECT_FALSE(worker.WaitAtEnd(ticket, 100));
  EXPECT_FALSE(gate.open) << "the end waited until the call returned";
  gate.open = true;
  guard.join();
  EXPECT_TRUE(worker.WaitAtEnd(ticket, 20 * 1000));
}

// Quitting with a worker stuck in a call: Stop does not wait for it, and the thread, left on
// its own, runs nothing more once its call returns.
TEST(FileWorker, StoppingNeverWaitsOnAStalledJob) {
  // The thread left behind outlives this test's frame.
  static Gate gate;
  static std::atomic<int> ran{0};
  {
    FileWorker worker;
    worker.Post([](FileWorker::Job&) {
      gate.Pass();
      ++ran;
    });
    worker.Post([](FileWorker::Job&) { ran += 10; });
    EXPECT_FALSE(worker.Stop(50));
  }
  gate.open = true;
  for (int i = 0; i < 1000 && ran == 0; ++i) ::usleep(1000);
  ::usleep(20 * 1000);
  EXPECT_EQ(ran, 1) << "the job after the stalled one never ran";
}

}  // namespace
