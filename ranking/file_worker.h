// file_worker.h -- one thread that does the ranking's file work, so that no frame waits on a
// share that does not answer.
//
// A frame hands a job over and waits for it only while the worker gets on with it. On a share
// (a network or FUSE file system, or one not known yet) the frame goes on without the answer
// once the worker has slept in the kernel for more than kShareStallMs of the wait (a file call
// that the share does not answer), and takes the answer on a later frame. On a disk of this
// machine the worker may sleep up to kLocalDiskWaitMs, as the game always waited for its files:
// a loaded disk may keep a call asleep for longer than a share's few milliseconds, and the game
// must do on its frame what it always did; once a wait has given up on it (a disk that hangs,
// or anything that makes the files' opens stall), it gets no more than a share does. A worker
// that waits for a core on a busy machine is not stalled; only a wait of kLongestWaitMs in all
// ends there. Once a wait has given up on a job, no frame waits behind it until it is done.
//
// At the end of the game the work still to do (a store, the rescue of a time) is worth more
// patience than a frame: a share's many short calls (each network round trip a sleep of its
// own) are borne up to kEndStallMs asleep in all, behind a job a frame gave up on too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class FileWorker {
 public:
  static constexpr int kShareStallMs = 8;
  static constexpr int kLocalDiskWaitMs = 1000;
  static constexpr int kLongestWaitMs = 2000;
  static constexpr int kEndStallMs = 500;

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
  // Waits for that job as a frame does, extraMs longer in all where the job pauses on purpose.
  // True once it has run.
  bool Wait(Ticket ticket, int extraMs = 0);
  // Waits for that job as the end of the game does.
  bool WaitAtEnd(Ticket ticket, int extraMs = 0);
  // Whether every job posted so far has run.
  bool Idle() const;

  // Runs the queued jobs, waiting for them as Wait does, and ends the thread. False when the
  // worker stalled: the thread is then left to finish its file call on its own (the game is
  // ending) and runs nothing more.
  bool Stop();

 private:
  struct State;
  bool WaitFor(Ticket ticket, int extraMs, bool atEnd);
  std::shared_ptr<State> state_;
};
