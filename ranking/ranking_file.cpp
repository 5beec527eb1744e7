// ranking_file.cpp -- the frames' side of the shared ranking: hand the file work to the worker,
// take its answers.
#include "ranking/ranking_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "files/files.h"
#include "ranking/ranking_rescue.h"

// What the worker's jobs and the frames share; the jobs keep it alive.
struct RankingFile::Shared {
  Shared(const std::string& path, bool lock, const std::string& absolutePath)
      : store(path, lock, absolutePath) {}
  std::mutex mutex;
  std::deque<Answer> answers;
  RankingStore store;          // used by the worker thread alone
  std::atomic<bool> ended{false};  // the frames kept what waited themselves: store nothing more
  // The last file the game asked SaveAside to write that no job has taken yet.
  bool asideQueued = false;
  std::string asidePath, asideBytes;
};

RankingFile::RankingFile(std::string path, bool lock)
    : path_(std::move(path)),
      absolutePath_(files::AbsolutePath(path_)),
      shared_(std::make_shared<Shared>(path_, lock, absolutePath_)) {
  journalName_ = shared_->store.journalName();
}

RankingFile::~RankingFile() {
  const long left = quitBy_ < 0 ? FileWorker::kLocalDiskWaitMs : quitBy_ - files::MonotonicMs();
  const bool drained = worker_.Stop(static_cast<int>(std::max(0L, left)));
  TimeRanking unused = handed_;
  TakeAnswers(unused);
  shared_->ended = true;
  RescueUnsettled(drained ? "could not be stored before the game ended" : "did not answer");
}

void RankingFile::NoteEdits(const TimeRanking& ranking) {
  if (handedValid_ && std::memcmp(&ranking, &handed_, sizeof ranking) != 0) ++edits_;
  handed_ = ranking;
  handedValid_ = true;
}

void RankingFile::TakeAnswers(TimeRanking& ranking, bool* read) {
  std::deque<Answer> answers;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    answers.swap(shared_->answers);
  }
  for (Answer& a : answers) {
    if (a.isHold) {
      NoteRecorded(a.stored.recorded);
      continue;
    }
    // A table asked for before the game changed its own (a race end's placing) is not taken:
    // the game's change stays, and a later read or store brings the file.
    const bool current = a.edits == edits_;
    if (current) {
      ranking = a.isRead ? a.ranking : a.stored.ranking;
      handed_ = ranking;
      handedValid_ = true;
    }
    if (a.isRead) {
      readQueued_ = false;
      if (read != nullptr) *read = current && a.read;
      continue;
    }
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
}

RankingStore::Target RankingFile::Resolved(Shared& shared, FileWorker::Job& worker) {
  RankingStore::Target target = shared.store.Resolve();
  worker.SetLocalDisk(target.local);
  return target;
}

void RankingFile::NoteRecorded(const std::vector<FinishedTime>& recorded) {
  for (const FinishedTime& r : recorded) {
    for (FinishedTime& u : unsettled_) {
      if (u.id == r.id) u.time.base = r.time.base;
    }
  }
}

void RankingFile::HandOver(TimeRanking& ranking,
                           std::function<void(Shared&, FileWorker::Job&)> job, bool free,
                           bool* read) {
  const FileWorker::Ticket ticket =
      worker_.Post([shared = shared_, job = std::move(job)](FileWorker::Job& worker) {
        if (shared->ended) return;
        job(*shared, worker);
      });
  // Behind a job that the worker is still stuck in, a frame does not wait at all.
  if (free && worker_.Wait(ticket)) TakeAnswers(ranking, read);
}

bool RankingFile::Read(TimeRanking& ranking) {
  NoteEdits(ranking);
  TakeAnswers(ranking);
  if (readQueued_) return false;  // one is on its way: it brings the file when it arrives
  readQueued_ = true;
  bool read = false;
  const uint64_t edits = edits_;
  HandOver(ranking, [basis = ranking, edits](Shared& shared, FileWorker::Job& worker) {
    Answer a;
    a.edits = edits;
    a.isRead = true;
    const RankingStore::Table table = shared.store.Read(basis, Resolved(shared, worker));
    a.read = table.read;
    a.ranking = table.ranking;
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.answers.push_back(std::move(a));
  }, worker_.Idle(), &read);
  return read;
}

void RankingFile::Hold(TimeRanking& ranking, double t, int32_t code) {
  NoteEdits(ranking);
  TakeAnswers(ranking);
  held_ = true;
  // A time no race gives (only a damaged state makes one) is not kept: every read drops it.
  if (!PossibleRaceTime(t)) return;
  const FinishedTime time = {nextId_++, {t, code, 0}};
  unsettled_.push_back(time);
  // The worker counts the time's base (the journals' times) and keeps it in memory; the frame
  // waits for that as for a read, so that a store right after it finds the worker free.
  const bool free = worker_.Idle();
  const FileWorker::Ticket ticket =
      worker_.Post([shared = shared_, basis = ranking, time](FileWorker::Job& worker) {
    if (shared->ended) return;
    Answer a;
    a.edits = 0;
    a.isHold = true;
    a.stored.recorded = shared->store.Hold(basis, time, Resolved(*shared, worker));
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->answers.push_back(std::move(a));
  });
  if (free && worker_.Wait(ticket)) TakeAnswers(ranking);
}

void RankingFile::Store(TimeRanking& ranking, bool finished, double t, int32_t code) {
  if (finished && !held_) Hold(ranking, t, code);
  const bool free = worker_.Idle();
  held_ = false;
  NoteEdits(ranking);
  TakeAnswers(ranking);
  writeOwed_ = true;
  ++storesQueued_;
  const uint64_t edits = edits_;
  HandOver(ranking, [basis = ranking, edits](Shared& shared, FileWorker::Job& worker) {
    Answer a;
    a.edits = edits;
    a.stored = shared.store.Store(basis, Resolved(shared, worker));
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.answers.push_back(std::move(a));
  }, free);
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
  const bool free = worker_.Idle();
  const FileWorker::Ticket ticket = worker_.Post([shared = shared_](FileWorker::Job&) {
    std::string path, bytes;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      path.swap(shared->asidePath);
      bytes.swap(shared->asideBytes);
      shared->asideQueued = false;
    }
    if (!shared->ended) files::StoreFile(path, bytes.data(), bytes.size());
  });
  if (free) worker_.Wait(ticket);
}

void RankingFile::RetryWaiting(TimeRanking& ranking) {
  NoteEdits(ranking);
  TakeAnswers(ranking);
  if (!writeOwed_ || storesQueued_ > 0 || !worker_.Idle() || --retryIn_ > 0) return;
  ++storesQueued_;
  const uint64_t edits = edits_;
  HandOver(ranking, [basis = ranking, edits](Shared& shared, FileWorker::Job& worker) {
    Answer a;
    a.edits = edits;
    a.stored = shared.store.Retry(basis, Resolved(shared, worker));
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.answers.push_back(std::move(a));
  }, true);
}

void RankingFile::FinishWaiting(TimeRanking& ranking, int waitMs) {
  quitBy_ = files::MonotonicMs() + waitMs;
  held_ = false;
  NoteEdits(ranking);
  TakeAnswers(ranking);
  if (!writeOwed_ && unsettled_.empty()) return;
  ++storesQueued_;
  const uint64_t edits = edits_;
  // Most of the wait goes to another game's lock; the rest to the store that follows.
  const int lockWaitMs = waitMs * 3 / 5;
  const FileWorker::Ticket ticket = worker_.Post(
      [shared = shared_, basis = ranking, edits, lockWaitMs](FileWorker::Job& worker) {
        if (shared->ended) return;
        const RankingStore::Target target = Resolved(*shared, worker);
        Answer a;
        a.edits = edits;
        a.stored = shared->store.Finish(basis, lockWaitMs,
                                        [&worker](int ms) { worker.Pause(ms); }, target);
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->answers.push_back(std::move(a));
      });
  // Quitting never waits on a share that does not answer: what the worker could not store by
  // then is kept from here.
  if (worker_.WaitAtEnd(ticket, waitMs)) {
    TakeAnswers(ranking);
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
