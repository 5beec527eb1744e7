// file_worker.h -- one thread that does the ranking's file work, so that no frame waits on a
// share that does not answer.
//
// A frame hands a job over and waits for it only while the worker gets on with it. On a share
// (a network or FUSE file system, or one not known yet) the frame goes on without the answer
// once the worker has slept in the kernel for more than kShareStallMs of the wait (a file call
// that the share does not answer), or once the wait has lasted kShareWaitMs in all; it takes
// the answer on a later frame. On a disk of this machine the answer is waited for as the game
// always waited for its files, up to kLocalDiskWaitMs, because a loaded disk may keep a file
// call asleep for longer than a share's few milliseconds and the game must do on its frame
// what it always did. A busy machine only makes the worker wait for a core, which never counts
// as a stall. Once a wait has given up on a job, no wait waits behind it until it is done.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class FileWorker {
 public:
  static constexpr int kShareStallMs = 8;
  static constexpr int kShareWaitMs = 250;
  static constexpr int kLocalDiskWaitMs = 1000;

  using Ticket = uint64_t;

  // What a job may tell the worker while it runs.
  class Job {
   public:
    // A pause on purpose (between tries of a lock), which a wait does not count as a stall.
    virtual void Pause(int ms) = 0;
    // Whether the job's files lie on a disk of this machine; the waits bear with it accordingly.
    virtual void SetLocalDisk(bool local) = 0;

   protected:
    ~Job() = default;
  };

  FileWorker();
  // Stops as Stop() does.
  ~FileWorker();
  FileWorker(const FileWorker&) = delete;
  FileWorker& operator=(const FileWorker&) = delete;

  // Queues a job; the jobs run one at a time, in the order they came. The thread starts with
  // the first job.
  Ticket Post(std::function<void(Job&)> job);
  // Waits for that job as above, extraMs longer in all where the job pauses on purpose. True
  // once it has run.
  bool Wait(Ticket ticket, int extraMs = 0);
  // Whether every job posted so far has run.
  bool Idle() const;

  // Runs the queued jobs, waiting for them as Wait does, and ends the thread. False when the
  // worker stalled: the thread is then left to finish its file call on its own (the game is
  // ending) and runs nothing more.
  bool Stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};
