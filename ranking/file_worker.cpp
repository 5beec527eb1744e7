// file_worker.cpp -- the ranking's file thread and the bounded waits for it.
#include "ranking/file_worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "files/clock.h"

// Shared with the thread, which may outlive the worker when it stalled at the end of the game.
struct FileWorker::State final : FileWorker::Job {
  std::mutex mutex;
  std::condition_variable work;  // a job came, or the end
  std::condition_variable done;  // a job ran
  std::deque<std::function<void(Job&)>> jobs;
  Ticket posted = 0;
  Ticket finished = 0;
  Ticket givenUp = 0;  // the last job a wait gave up on (0: none ever)
  bool started = false;
  bool inCaller = false;  // no thread could be made: the caller runs the jobs
  bool stopping = false;
  bool abandoned = false;
  std::thread thread;
  std::atomic<long> pausedMs{0};       // pauses on purpose so far, which no wait counts
  std::atomic<long> pauseSince{-1};    // when the pause under way began, or -1
  // The files lie on this machine's disk; so taken until a job has told (the first read at
  // start-up may take as long as a local disk's).
  std::atomic<bool> localDisk{true};

  void Pause(int ms) override {
    const long start = files::MonotonicMs();
    pauseSince = start;
    files::SleepMs(ms);
    pausedMs += files::MonotonicMs() - start;
    pauseSince = -1;
  }
  void SetLocalDisk(bool local) override { localDisk = local; }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return !jobs.empty() || stopping || abandoned; });
      if (abandoned || jobs.empty()) break;
      std::function<void(Job&)> job = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      job(*this);
      lock.lock();
      ++finished;
      done.notify_all();
    }
    done.notify_all();
  }
};

FileWorker::FileWorker() : state_(std::make_shared<State>()) {}

FileWorker::~FileWorker() { Stop(); }

FileWorker::Ticket FileWorker::Post(std::function<void(Job&)> job) {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.stopping || s.abandoned) return 0;
  if (!s.started && !s.inCaller) {
    try {
      // The thread holds the state too: left behind at the end, it never reaches freed memory.
      s.thread = std::thread([state = state_] { state->Run(); });
      s.started = true;
    } catch (...) {
      s.inCaller = true;
    }
  }
  if (s.inCaller) {
    job(s);
    ++s.finished;
    return ++s.posted;
  }
  s.jobs.push_back(std::move(job));
  s.work.notify_one();
  return ++s.posted;
}

bool FileWorker::Wait(Ticket ticket) { return WaitFor(ticket, kLocalDiskWaitMs, false); }

bool FileWorker::WaitAtEnd(Ticket ticket, int waitMs) { return WaitFor(ticket, waitMs, true); }

bool FileWorker::WaitFor(Ticket ticket, int boundMs, bool atEnd) {
  State& s = *state_;
  const long start = files::MonotonicMs();
  const long pausedBefore = s.pausedMs;
  std::unique_lock<std::mutex> lock(s.mutex);
  // Behind a job that a frame's wait has given up on, no frame waits.
  if (!atEnd && s.finished < s.givenUp) return s.finished >= ticket;
  while (s.finished < ticket) {
    if (!s.started || s.abandoned) return false;
    // A share, as the job tells once it runs, or a disk of this machine that once kept a frame
    // waiting, is borne no longer than kShareWaitMs.
    if (!atEnd && (!s.localDisk || s.givenUp != 0)) boundMs = std::min(boundMs, kShareWaitMs);
    // Pauses on purpose do not count, except at the end, whose bound is the player's wait.
    const long now = files::MonotonicMs();
    const long since = s.pauseSince;
    const long paused = s.pausedMs - pausedBefore + (since >= 0 ? now - std::max(since, start) : 0);
    const long waited = now - start - (atEnd ? 0 : paused);
    if (waited >= boundMs) {
      if (!atEnd) s.givenUp = std::max(s.givenUp, s.finished + 1);
      return false;
    }
    s.done.wait_for(lock, std::chrono::milliseconds(std::min<long>(boundMs - waited, 5)));
  }
  return true;
}

bool FileWorker::Idle() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->finished == state_->posted;
}

bool FileWorker::Stop(int waitMs) {
  State& s = *state_;
  Ticket last;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || !s.thread.joinable()) return !s.abandoned;
    last = s.posted;
  }
  const bool drained = WaitAtEnd(last, waitMs);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.stopping = true;
    s.abandoned = !drained;
    s.work.notify_one();
  }
  if (drained) {
    s.thread.join();
  } else {
    s.thread.detach();
  }
  return drained;
}
