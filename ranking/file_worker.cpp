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

#include "platform/files/files.h"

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
  std::atomic<long> threadId{0};
  std::atomic<bool> busy{false};       // in a job
  std::atomic<bool> pausing{false};    // asleep on purpose within a job
  std::atomic<bool> localDisk{false};  // the files lie on this machine's disk

  void Pause(int ms) override {
    pausing = true;
    files::SleepMs(ms);
    pausing = false;
  }
  void SetLocalDisk(bool local) override { localDisk = local; }

  void Run() {
    threadId = files::CurrentThreadId();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return !jobs.empty() || stopping || abandoned; });
      if (abandoned || jobs.empty()) break;
      std::function<void(Job&)> job = std::move(jobs.front());
      jobs.pop_front();
      busy = true;
      lock.unlock();
      job(*this);
      lock.lock();
      busy = false;
      ++finished;
      done.notify_all();
    }
    busy = false;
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

bool FileWorker::Wait(Ticket ticket, int extraMs) { return WaitFor(ticket, extraMs, false); }

bool FileWorker::WaitAtEnd(Ticket ticket, int extraMs) { return WaitFor(ticket, extraMs, true); }

bool FileWorker::WaitFor(Ticket ticket, int extraMs, bool atEnd) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  State& s = *state_;
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  Clock::duration asleep{};
  std::unique_lock<std::mutex> lock(s.mutex);
  // Behind a job that a frame's wait has given up on, no frame waits.
  if (!atEnd && s.finished < s.givenUp) return s.finished >= ticket;
  while (s.finished < ticket) {
    if (!s.started || s.abandoned) return false;
    s.done.wait_for(lock, milliseconds(1));
    if (s.finished >= ticket) break;
    lock.unlock();
    // Only sleep within a file call counts; a job that waits for a core does not.
    const bool stalled = s.busy && !s.pausing && files::ThreadIsAsleep(s.threadId);
    lock.lock();
    const Clock::time_point now = Clock::now();
    if (stalled) asleep += now - last;
    last = now;
    const bool local = s.localDisk && s.givenUp == 0;
    const milliseconds bear(local ? kLocalDiskWaitMs : atEnd ? kEndStallMs : kShareStallMs);
    if (s.finished < ticket &&
        (asleep > bear || now - start > milliseconds(kLongestWaitMs + extraMs))) {
      s.givenUp = std::max(s.givenUp, s.finished + 1);
      return false;
    }
  }
  return true;
}

bool FileWorker::Idle() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->finished == state_->posted;
}

bool FileWorker::Stop() {
  State& s = *state_;
  Ticket last;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || !s.thread.joinable()) return !s.abandoned;
    last = s.posted;
  }
  const bool drained = WaitAtEnd(last);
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
