// ranking_file.cpp -- the owner's side of the shared ranking: the board, the jobs handed to the
// file thread and the answers taken from it.
#include "ranking/ranking_file.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "files/files.h"
#include "files/clock.h"
#include "files/paths.h"
#include "ranking/ranking_rescue.h"

// What the file thread's jobs and the frames share; the jobs keep it alive.
struct RankingFile::Shared {
  Shared(const std::string& path, bool lock, const std::string& absolutePath)
      : store(path, lock, absolutePath, &ended) {}

  // Runs one job on the file thread: the link resolved once, then the file work.
  void Run(const Request& request, FileWorker::Job& worker);

  std::atomic<bool> ended{false};  // the frames kept what waited themselves: store nothing more
  std::mutex mutex;
  std::deque<Answer> answers;
  RankingStore store;              // used by the file thread alone
  // The last file the game asked SaveAside to write that no job has taken yet.
  bool asideQueued = false;
  std::string asidePath, asideBytes;
};

void RankingFile::Shared::Run(const Request& request, FileWorker::Job& worker) {
  if (ended) return;
  if (request.job == Job::kSaveAside) {
    std::string path, bytes;
    {
      std::lock_guard<std::mutex> lock(mutex);
      path.swap(asidePath);
      bytes.swap(asideBytes);
      asideQueued = false;
    }
    files::StoreFile(path, bytes.data(), bytes.size());
    return;
  }
  const RankingStore::Target target = store.Resolve();
  worker.SetLocalDisk(target.local);
  Answer a;
  a.job = request.job;
  a.placings = request.placings;
  switch (request.job) {
    case Job::kRead: {
      const RankingStore::Table table = store.Read(request.board, target);
      a.read = table.read;
      a.table = table.ranking;
      break;
    }
    case Job::kHold:
      a.stored.recorded = store.Hold(request.board, request.time, target);
      break;
    case Job::kStore:
      a.stored = store.Store(request.board, target);
      break;
    case Job::kRetry:
      a.stored = store.Retry(request.board, target);
      break;
    case Job::kFinish:
      a.stored = store.Finish(request.board, request.quitBeganMs, request.lockWaitMs,
                              [&worker](int ms) { worker.Pause(ms); }, target);
      break;
    case Job::kSaveAside:
      break;
  }
  std::lock_guard<std::mutex> lock(mutex);
  answers.push_back(std::move(a));
}

RankingFile::RankingFile(std::string path, bool lock)
    : path_(std::move(path)),
      absolutePath_(files::AbsolutePath(path_)),
      shared_(std::make_shared<Shared>(path_, lock, absolutePath_)) {
  journalName_ = shared_->store.journalName();
  FillEmptyRanking(board_);
}

RankingFile::~RankingFile() {
  const long left = quitBy_ < 0 ? FileWorker::kLocalDiskWaitMs : quitBy_ - files::MonotonicMs();
  const bool drained = worker_.Stop(static_cast<int>(std::max(0L, left)));
  TakeAnswers();
  shared_->ended = true;
  RescueUnsettled(drained ? "could not be stored before the game ended" : "did not answer");
}

FileWorker::Ticket RankingFile::Post(const Request& request) {
  return worker_.Post([shared = shared_, request](FileWorker::Job& worker) {
    shared->Run(request, worker);
  });
}

bool RankingFile::Send(const Request& request) {
  // Behind a job that the file thread is still stuck in, a frame does not wait at all.
  const bool free = worker_.Idle();
  const FileWorker::Ticket ticket = Post(request);
  return free && worker_.Wait(ticket) && TakeAnswers();
}

bool RankingFile::TakeAnswers() {
  std::deque<Answer> answers;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    answers.swap(shared_->answers);
  }
  bool read = false;
  for (Answer& a : answers) {
    // A table asked for before a race end placed its time on the board is not taken: the
    // placing stays as the result shows it, and a later read or store brings the file.
    const bool current = a.placings == placings_;
    if (a.job == Job::kHold) {
      NoteRecorded(a.stored.recorded);
      continue;
    }
    if (a.job == Job::kRead) {
      readQueued_ = false;
      if (current) board_ = a.table;
      read = current && a.read;
      continue;
    }
    if (current) board_ = a.stored.ranking;
    --storesQueued_;
    const RankingStore::Outcome& o = a.stored;
    NoteRecorded(o.recorded);
    for (const FinishedTime& s : o.settled) {
      unsettled_.erase(std::remove_if(unsettled_.begin(), unsettled_.end(),
                                      [&](const FinishedTime& u) { return u.id == s.id; }),
                       unsettled_.end());
    }
    writeOwed_ = o.waiting || storesQueued_ > 0;
    // The next frame again while another game holds the lock; while the file is out of reach,
    // after 1, 2, 4 ... 64 frames.
    if (o.waiting && !o.lockBusy) {
      retryIn_ = retryStep_;
      retryStep_ = std::min(retryStep_ * 2, 64);
    } else {
      retryIn_ = 1;
      retryStep_ = 1;
    }
  }
  return read;
}

void RankingFile::NoteRecorded(const std::vector<FinishedTime>& recorded) {
  for (const FinishedTime& r : recorded) {
    for (FinishedTime& u : unsettled_) {
      if (u.id == r.id) u.time.base = r.time.base;
    }
  }
}

bool RankingFile::Read() {
  TakeAnswers();
  if (readQueued_) return false;  // one is on its way: it brings the file when it arrives
  readQueued_ = true;
  Request r;
  r.job = Job::kRead;
  r.placings = placings_;
  r.board = board_;
  return Send(r);
}

RankingFile::Placing RankingFile::Hold(double t, int32_t code) {
  Placing placing;
  placing.slot = FindPlace(board_, t);
  placing.entries = CountEntries(board_);
  if (placing.slot != kNoPlace) {
    InsertTime(board_, placing.slot, t, code);
    ++placings_;
  }
  // A time no race gives (only a damaged state makes one) is shown but not kept: every read
  // drops it.
  if (!PossibleRaceTime(t)) return placing;
  Request r;
  r.job = Job::kHold;
  r.placings = placings_;
  r.board = board_;
  r.time = {nextId_++, {t, code, 0}};
  unsettled_.push_back(r.time);
  // The file thread counts the time's base (the journals' times) and keeps it; the frame waits
  // for that as for a read, so that a store right after it finds the thread free.
  Send(r);
  return placing;
}

void RankingFile::Store() {
  TakeAnswers();
  writeOwed_ = true;
  ++storesQueued_;
  Request r;
  r.job = Job::kStore;
  r.placings = placings_;
  r.board = board_;
  Send(r);
}

void RankingFile::SaveAside(const std::string& path, std::string bytes) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    const bool queued = shared_->asideQueued;
    shared_->asidePath = path;
    shared_->asideBytes = std::move(bytes);
    shared_->asideQueued = true;
    if (queued) return;  // the job on its way writes these bytes
  }
  Request r;
  r.job = Job::kSaveAside;
  // No answer comes of it: what the thread answered to the ranking's jobs is taken by the next
  // frame's call, as ever.
  const bool free = worker_.Idle();
  const FileWorker::Ticket ticket = Post(r);
  if (free) worker_.Wait(ticket);
}

void RankingFile::RetryWaiting() {
  TakeAnswers();
  if (!writeOwed_ || storesQueued_ > 0 || !worker_.Idle() || --retryIn_ > 0) return;
  ++storesQueued_;
  Request r;
  r.job = Job::kRetry;
  r.placings = placings_;
  r.board = board_;
  Send(r);
}

void RankingFile::FinishWaiting(int waitMs) {
  const long began = files::MonotonicMs();
  quitBy_ = began + waitMs;
  TakeAnswers();
  if (!writeOwed_ && unsettled_.empty()) return;
  ++storesQueued_;
  Request r;
  r.job = Job::kFinish;
  r.placings = placings_;
  r.board = board_;
  // Most of the wait goes to another game's lock; the rest to the store that follows, counted
  // from here whenever the file thread gets to the job.
  r.quitBeganMs = began;
  r.lockWaitMs = waitMs * 3 / 5;
  // Quitting never waits on a share that does not answer: what the file thread could not store
  // by then is kept from here.
  if (worker_.WaitAtEnd(Post(r), waitMs)) {
    TakeAnswers();
    return;
  }
  shared_->ended = true;
  RescueUnsettled("did not answer");
  writeOwed_ = false;
}

void RankingFile::RescueUnsettled(const char* why) {
  std::vector<StoredTime> times;
  for (const FinishedTime& u : unsettled_) times.push_back(u.time);
  unsettled_.clear();
  RescueTimes(path_, absolutePath_, journalName_, why, times);
}
