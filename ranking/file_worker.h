// file_worker.h -- one thread that does the game's file work (the ranking, the ball layout), so
// that no frame waits on a share that does not answer.
//
// A frame hands a job over and waits for it a bounded time on the clock: on a disk of this
// machine up to kLocalDiskWaitMs, so that on a healthy disk every job is done within the frame
// that asked, as the game always did its files; on a share (a network or FUSE file system, or
// one not known yet) up to kShareWaitMs. A wait that runs out leaves the job to the thread: the
// frame goes on with what it has and takes the answer on a later frame. Once a wait has given
// up on a job, no frame waits behind it until it is done, and a local disk is waited for no
// longer than a share from then on. Pauses on purpose within a job (between tries of a lock)
// do not count. No wait looks at how the thread is doing (running, asleep, waiting for a core):
// only the clock bounds it.
//
// At the end of the game the work still to do (a store, the rescue of a time) may have up to
// the quitting bound the caller gives, never more.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class FileWorker {
 public:
  static constexpr int kShareWaitMs = 25;
  static constexpr int kLocalDiskWaitMs = 500;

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
  // Waits for that job as a frame does. True once it has run.
  bool Wait(Ticket ticket);
  // Waits for that job at the end of the game: at most waitMs on the clock, pauses included,
  // behind a job a frame gave up on too.
  bool WaitAtEnd(Ticket ticket, int waitMs);
  // Whether every job posted so far has run.
  bool Idle() const;

  // Runs the queued jobs, waiting for them at most waitMs, and ends the thread. False when they
  // did not finish: the thread is then left to finish its file call on its own (the game is
  // ending) and runs nothing more.
  bool Stop(int waitMs = kLocalDiskWaitMs);

 private:
  struct State;
  bool WaitFor(Ticket ticket, int boundMs, bool atEnd);
  std::shared_ptr<State> state_;
};
