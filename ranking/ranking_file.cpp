// ranking_file.cpp -- reading the shared ranking and storing times into it under its lock.
#include "ranking/ranking_file.h"

#include <cstdio>
#include <utility>

#include "platform/files/files.h"

RankingFile::RankingFile(std::string path, bool lock) : path_(std::move(path)), lock_(lock) {}

// The journalled times, and this game's waiting ones that no journal holds, that the table
// lacks and that place. reread tells whether the table was just read from the file.
void RankingFile::InsertStoredTimes(TimeRanking& ranking, const std::string& target,
                                    bool reread) const {
  if (!IsOrdered(ranking)) {
    // A damaged block: the journals stay out of it, and the waiting times go back into what was
    // read, as the storing rule puts them.
    for (const Waiting& w : waiting_) {
      const int p = reread ? FindPlace(ranking, w.time.t) : kNoPlace;
      if (p != kNoPlace) InsertTime(ranking, p, w.time.t, w.time.code);
    }
    return;
  }
  std::vector<StoredTime> times;
  if (lock_) times = ReadJournals(JournalFolder(target));
  for (const Waiting& w : waiting_) {
    if (!w.journalled) times.push_back(w.time);
  }
  InsertMissingTimes(ranking, times);
}

bool RankingFile::Read(TimeRanking& ranking) {
  const bool read = ReadRanking(ranking, path_.c_str());
  bool dangling = false;
  const std::string target = files::FollowLinks(path_, &dangling);
  if (!dangling) InsertStoredTimes(ranking, target, read);
  return read;
}

RankingFile::Outcome RankingFile::TryStore(TimeRanking& ranking, bool lock) {
  bool dangling = false;
  const std::string target = files::FollowLinks(path_, &dangling);
  if (dangling) return kUnreachable;  // a share that is not mounted: the time waits

  files::FileLock held;
  bool inPlace = false;
  if (lock) {
    files::FileLock::Result got = held.TryLock(target + ".lock");
    if (got == files::FileLock::kUnavailable && files::IsRegularFile(target)) {
      // No lock file can be made (a folder that takes no new files): lock the ranking itself,
      // which then has to be written in place, as every game does there.
      got = held.TryLock(target, false);
      inPlace = true;
    }
    if (got == files::FileLock::kBusy) return kBusy;
    if (got == files::FileLock::kUnavailable) return kDone;  // nothing here can be written
  }
  // Under the lock: what other games stored meanwhile, with the journalled and waiting times.
  TimeRanking merged = ranking;
  const bool reread = ReadRanking(merged, target.c_str());
  InsertStoredTimes(merged, target, reread);
  ranking = merged;
  const bool written = inPlace ? files::OverwriteInPlace(target, &ranking, sizeof ranking)
                               : files::StoreFile(target, &ranking, sizeof ranking);
  if (written && lock) journal_.Prune(JournalFolder(target), ranking);
  return kDone;
}

void RankingFile::Store(TimeRanking& ranking, bool finished, double t, int32_t code) {
  if (finished) {
    // Journalled before the file is touched: from here on no store of any game can lose it.
    bool dangling = false;
    const std::string target = files::FollowLinks(path_, &dangling);
    const bool journals = lock_ && !dangling;
    std::vector<StoredTime> known;
    if (journals) known = ReadJournals(JournalFolder(target));
    for (const Waiting& w : waiting_) {
      if (!w.journalled) known.push_back(w.time);
    }
    const StoredTime time = {t, code, BaseOf(ranking, t, code, known)};
    waiting_.push_back({time, journals && journal_.Record(JournalFolder(target), time)});
  }
  writeWaiting_ = true;
  RetryWaiting(ranking);
}

void RankingFile::RetryWaiting(TimeRanking& ranking) {
  if (!writeWaiting_ || TryStore(ranking, lock_) != kDone) return;
  waiting_.clear();
  writeWaiting_ = false;
}

void RankingFile::FinishWaiting(TimeRanking& ranking, int waitMs) {
  if (!writeWaiting_) return;
  const long start = files::MonotonicMs();
  Outcome outcome;
  for (;;) {
    outcome = TryStore(ranking, lock_);
    if (outcome != kBusy || files::MonotonicMs() - start >= waitMs) break;
    files::SleepMs(5);
  }
  if (outcome == kBusy) {
    TryStore(ranking, false);
    std::fprintf(stderr,
                 "tesvari: %s stayed locked by another game for %d ms; the ranking was stored "
                 "without the lock, so a time that game stores at once may overwrite it\n",
                 path_.c_str(), waitMs);
  } else if (outcome == kUnreachable && !waiting_.empty()) {
    std::fprintf(stderr, "tesvari: %s leads to nothing (a share not mounted?); %zu time%s not stored\n",
                 path_.c_str(), waiting_.size(), waiting_.size() == 1 ? " was" : "s were");
  }
  waiting_.clear();
  writeWaiting_ = false;
}
