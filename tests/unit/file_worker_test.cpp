// file_worker_test.cpp -- the ranking's file thread: a frame waits for a job while the worker
// gets on with it, and not while it sleeps in a file call that does not return (a share that
// stalls); no wait waits behind such a job; the answers come in the order the jobs were given.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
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

// What is not a stall: a job that works (or waits for a core on a busy machine), a pause on
// purpose between tries of a lock, and a loaded local disk that keeps a call asleep for longer
// than a share may.
TEST(FileWorker, WorkPausesAndALocalDiskAreWaitedFor) {
  struct Case {
    const char* what;
    void (*job)(FileWorker::Job&);
  };
  const Case cases[] = {
      {"30 ms of work",
       [](FileWorker::Job&) {
         const double start = ThreadCpuMs();
         while (ThreadCpuMs() - start < 30.0) {
         }
       }},
      {"a 60 ms pause on purpose", [](FileWorker::Job& job) { job.Pause(60); }},
      {"60 ms asleep on a local disk",
       [](FileWorker::Job& job) {
         job.SetLocalDisk(true);
         ::usleep(60 * 1000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileWorker worker;
    // However long a loaded machine keeps the job from a core, the wait never runs out here.
    EXPECT_TRUE(worker.Wait(worker.Post(c.job), 60 * 1000));
  }
}

// The same sleep on a share is a stall: the frame goes on long before the share answers (here
// a hang guard that opens the call after 20 s, however long the wait would bear).
TEST(FileWorker, ASleepOnAShareIsAStall) {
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
  EXPECT_FALSE(worker.Wait(ticket, 60 * 1000));
  EXPECT_FALSE(gate.open) << "the wait lasted until the share answered";
  gate.open = true;
  guard.join();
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
    EXPECT_FALSE(worker.Stop());
  }
  gate.open = true;
  for (int i = 0; i < 1000 && ran == 0; ++i) ::usleep(1000);
  ::usleep(20 * 1000);
  EXPECT_EQ(ran, 1) << "the job after the stalled one never ran";
}

}  // namespace
