// ranking_file.cpp -- the frames' side of the shared ranking: hand the file work to the worker,
// take its answers.
#include "ranking/ranking_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/files/files.h"
#include "ranking/ranking_rescue.h"

// What the worker's jobs and the frames share; the jobs keep it alive.
struct RankingFile::Shared {
  Shared(const std::string& path, bool lock, const std::string& absolutePath)
      : store(path, lock, absolutePath) {}
  std::mutex mutex;
  std::deque<Answer> answers;
  RankingStore store;          // used by the worker thread alone
  std::atomic<bool> ended{false};  // the frames kept what waited themselves: store nothing more
};

RankingFile::RankingFile(std::string path, bool lock)
    : path_(std::move(path)),
      absolutePath_(files::AbsolutePath(path_)),
      shared_(std::make_shared<Shared>(path_, lock, absolutePath_)) {
  journalName_ = shared_->store.journalName();
}

RankingFile::~RankingFile() {
  const bool drained = worker_.Stop();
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
    for (const FinishedTime& r : o.recorded) {
      for (FinishedTime& u : unsettled_) {
        if (u.id == r.id) u.time.base = r.time.base;
      }
    }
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

void RankingFile::HandOver(TimeRanking& ranking,
                           std::function<void(Shared&, FileWorker::Job&)> job, bool* read) {
  const bool free = worker_.Idle();
  const FileWorker::Ticket ticket =
      worker_.Post([shared = shared_, job = std::move(job)](FileWorker::Job& worker) {
        if (shared->ended) return;
        worker.SetLocalDisk(shared->store.OnLocalDisk());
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
  HandOver(ranking, [basis = ranking, edits](Shared& shared, FileWorker::Job&) {
    Answer a;
    a.edits = edits;
    a.isRead = true;
    const RankingStore::Table table = shared.store.Read(basis);
    a.read = table.read;
    a.ranking = table.ranking;
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.answers.push_back(std::move(a));
  }, &read);
  return read;
}

void RankingFile::Store(TimeRanking& ranking, bool finished, double t, int32_t code) {
  NoteEdits(ranking);
  TakeAnswers(ranking);
  FinishedTime time = {0, {t, code, 0}};
  if (finished) {
    time.id = nextId_++;
    unsettled_.push_back(time);
  }
  writeOwed_ = true;
  ++storesQueued_;
  const uint64_t edits = edits_;
  HandOver(ranking, [basis = ranking, edits, finished, time](Shared& shared, FileWorker::Job&) {
    Answer a;
    a.edits = edits;
    a.stored = shared.store.Store(basis, finished, time);
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.answers.push_back(std::move(a));
  });
}

void RankingFile::RetryWaiting(TimeRanking& ranking) {
  NoteEdits(ranking);
  TakeAnswers(ranking);
  if (!writeOwed_ || storesQueued_ > 0 || !worker_.Idle() || --retryIn_ > 0) return;
  ++storesQueued_;
  const uint64_t edits = edits_;
  HandOver(ranking, [basis = ranking, edits](Shared& shared, FileWorker::Job&) {
    Answer a;
    a.edits = edits;
    a.stored = shared.store.Retry(basis);
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.answers.push_back(std::move(a));
  });
}

void RankingFile::FinishWaiting(TimeRanking& ranking, int waitMs) {
  NoteEdits(ranking);
  TakeAnswers(ranking);
  if (!writeOwed_ && unsettled_.empty()) return;
  ++storesQueued_;
  const uint64_t edits = edits_;
  const FileWorker::Ticket ticket =
      worker_.Post([shared = shared_, basis = ranking, edits, waitMs](FileWorker::Job& worker) {
        if (shared->ended) return;
        worker.SetLocalDisk(shared->store.OnLocalDisk());
        Answer a;
        a.edits = edits;
        a.stored = shared->store.Finish(basis, waitMs, [&worker](int ms) { worker.Pause(ms); });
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
