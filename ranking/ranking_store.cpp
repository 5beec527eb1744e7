// ranking_store.cpp -- reading the shared ranking and storing times into it under its lock.
#include "ranking/ranking_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "files/files.h"
#include "files/clock.h"
#include "files/file_lock.h"
#include "files/paths.h"
#include "ranking/ranking_rescue.h"

RankingStore::RankingStore(std::string path, bool lock, std::string absolutePath,
                           const std::atomic<bool>* framesGaveUp)
    : path_(std::move(path)),
      lock_(lock),
      absolutePath_(std::move(absolutePath)),
      framesGaveUp_(framesGaveUp) {}

void RankingStore::LetGo() {
  for (const Waiting& w : waiting_) settledNow_.push_back(w.time);
  waiting_.clear();
  writeOwed_ = false;
}

RankingStore::Target RankingStore::Resolve() const {
  Target t;
  bool dangling = false;
  t.file = files::FollowLinks(path_, &dangling, &t.foreign);
  t.reachable = !dangling;
  t.local = t.reachable && files::OnLocalDisk(files::ParentFolder(t.file));
  return t;
}

std::vector<StoredTime> RankingStore::KnownTimes(const std::string& target) {
  std::vector<StoredTime> times;
  if (!lock_) return times;  // as builds without journals
  // One list of records per journal name: a rescue file holds times of its game's journal that
  // may or may not have reached the share, so a record in both counts once. This game's own
  // journal comes from memory.
  JournalTimes byName;
  if (!target.empty()) byName = journal_.Others(JournalFolder(target));
  for (const RescuedTimes& r : rescued_) AddMissingRecords(byName[r.journalName], r.times);
  byName[journal_.name()] = journal_.times();
  for (const auto& [name, records] : byName) {
    times.insert(times.end(), records.begin(), records.end());
  }
  return times;
}

// The journalled times, this game's own and the waiting ones that no journal holds, that the
// table lacks and that place. reread tells whether the table was just read from the file.
void RankingStore::InsertStoredTimes(TimeRanking& ranking, const std::string& target,
                                     bool reread) {
  if (!IsOrdered(ranking)) {
    // A damaged block: the journals stay out of it, and the waiting times go back into what was
    // read, as the storing rule puts them.
    for (const Waiting& w : waiting_) {
      const int p = reread ? FindPlace(ranking, w.time.time.t) : kNoPlace;
      if (p != kNoPlace) InsertTime(ranking, p, w.time.time.t, w.time.time.code);
    }
    return;
  }
  std::vector<StoredTime> times = KnownTimes(target);
  for (const Waiting& w : waiting_) {
    if (!w.journalled) times.push_back(w.time.time);
  }
  InsertMissingTimes(ranking, times);
}

RankingStore::Table RankingStore::Read(const TimeRanking& basis, const Target& t) {
  Table table;
  table.ranking = basis;
  if (t.reachable) {
    table.read = ReadRankingTable(table.ranking, t.file);
  }
  InsertStoredTimes(table.ranking, t.reachable ? t.file : std::string(), table.read);
  return table;
}

RankingStore::Try RankingStore::Attempt(TimeRanking& ranking, bool lock, const Target& t) {
  const std::string& target = t.file;
  if (t.foreign) {
    why_ = "is a link that another user made in a shared folder; the game does not follow it";
    if (waiting_.empty() && !saidForeign_) {
      std::fprintf(stderr, "tesvari: %s %s, and writes nothing there\n", path_.c_str(),
                   why_.c_str());
    }
    saidForeign_ = true;
    return kRefused;
  }
  if (!t.reachable) {
    why_ = "leads to nothing (a share that is not mounted?)";
    return kPending;
  }
  if (files::RefusesWrites(target)) {
    why_ = "cannot be written";
    return kRefused;
  }
  if (lock_) {
    // This game's journal first: from here on no store of any game can lose its times.
    journal_.Write(JournalFolder(target));
    // Earlier games' rescued times for this ranking, a few files a store.
    for (RescuedTimes& r : ReadRescues(absolutePath_, rescuesRead_)) {
      rescued_.push_back(std::move(r));
    }
  }
  why_ = "could not be reached";
  files::FileLock held;
  bool inPlace = false;
  if (lock) {
    const mode_t mode = files::PermissionsOf(target, 0);
    files::FileLock::Result got = held.TryLock(target + ".lock", true, mode);
    if (got == files::FileLock::kUnavailable && files::IsRegularFile(target)) {
      // No lock file can be made (a folder that takes no new files): lock the ranking itself,
      // which then has to be written in place, as every game does there.
      got = held.TryLock(target, false);
      inPlace = true;
      if (got == files::FileLock::kDenied) got = files::FileLock::kUnavailable;
    }
    // Another user's lock file this user may not open counts as held: never store without it.
    if (got == files::FileLock::kBusy || got == files::FileLock::kDenied) return kBusy;
    if (got == files::FileLock::kUnavailable) {
      why_ = "cannot be written";
      return kRefused;
    }
    if (got == files::FileLock::kFailed) return kPending;
  }
  // Under the lock: what other games stored meanwhile, with the journalled and waiting times;
  // a table that a store killed part-way left mixed is mended first.
  TimeRanking merged = ranking;
  const bool reread = ReadRankingTable(merged, target);
  InsertStoredTimes(merged, target, reread);
  ranking = merged;
  int error = 0;
  const auto inPlaceWriter = [&merged](const std::string& file, const void*, size_t) {
    return WriteRankingInPlace(file, merged);
  };
  const bool written = inPlace ? inPlaceWriter(target, nullptr, 0)
                               : files::StoreFile(target, &merged, sizeof merged, inPlaceWriter,
                                                  &error);
  if (!written) {
    if (error != 0) why_ = std::string("could not be written (") + std::strerror(error) + ")";
    return kPending;
  }
  // A time counts as stored once the file, read back, holds it. Stores as builds without the
  // lock take a written file for stored.
  TimeRanking back = merged;
  const bool backRead = lock_ ? ReadRankingTable(back, target) : true;
  Settle(merged, back, backRead);
  if (lock_) journal_.Prune(JournalFolder(target), merged);
  return waiting_.empty() ? kStored : kPending;
}

void RankingStore::Settle(const TimeRanking& written, const TimeRanking& back, bool backRead) {
  auto held = [&](const StoredTime& s) {
    // In the file as often as in the table written (once at least), or pushed out of the
    // thirty places there.
    const int wanted = std::max(1, CountInTable(written, s.t, s.code));
    return backRead &&
           (FindPlace(back, s.t) == kNoPlace || CountInTable(back, s.t, s.code) >= wanted);
  };
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (held(it->time.time)) {
      settledNow_.push_back(it->time);
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
  // An earlier game's rescued times once they are all in: its rescue file has done its work.
  for (auto it = rescued_.begin(); it != rescued_.end();) {
    bool all = true;
    for (const StoredTime& s : it->times) all = all && held(s);
    if (all && files::RemoveFile(it->path)) {
      it = rescued_.erase(it);
    } else {
      ++it;
    }
  }
}

void RankingStore::Rescue() {
  if (FramesGaveUp()) {
    LetGo();
    return;
  }
  writeOwed_ = false;
  std::vector<StoredTime> times;
  for (const Waiting& w : waiting_) {
    times.push_back(w.time.time);
    settledNow_.push_back(w.time);
  }
  waiting_.clear();
  RescueTimes(path_, absolutePath_, journal_.name(), why_.c_str(), times);
}

RankingStore::Outcome RankingStore::Finished(const TimeRanking& ranking, Try result) {
  if (result == kRefused) Rescue();
  if (result == kStored) writeOwed_ = false;
  Outcome outcome;
  outcome.ranking = ranking;
  outcome.waiting = writeOwed_;
  outcome.lockBusy = result == kBusy;
  outcome.settled = std::move(settledNow_);
  outcome.recorded = std::move(recordedNow_);
  settledNow_.clear();
  recordedNow_.clear();
  return outcome;
}

std::vector<FinishedTime> RankingStore::Hold(const TimeRanking& basis, const FinishedTime& time,
                                             const Target& t) {
  std::vector<StoredTime> known = KnownTimes(t.reachable ? t.file : std::string());
  for (const Waiting& w : waiting_) {
    if (!w.journalled) known.push_back(w.time.time);
  }
  FinishedTime placed = time;
  placed.time.base = BaseOf(basis, time.time.t, time.time.code, known);
  const bool journalled = lock_ && journal_.Add(placed.time);
  waiting_.push_back({placed, journalled});
  if (!journalled) return {};
  return {placed};
}

RankingStore::Outcome RankingStore::Store(const TimeRanking& basis, const Target& t) {
  writeOwed_ = true;
  TimeRanking ranking = basis;
  const Try result = Attempt(ranking, lock_, t);
  return Finished(ranking, result);
}

RankingStore::Outcome RankingStore::Retry(const TimeRanking& basis, const Target& t) {
  TimeRanking ranking = basis;
  return Finished(ranking, writeOwed_ ? Attempt(ranking, lock_, t) : kStored);
}

RankingStore::Outcome RankingStore::Finish(const TimeRanking& basis, long quitBeganMs,
                                           int lockWaitMs, const std::function<void(int)>& pause,
                                           const Target& t) {
  TimeRanking ranking = basis;
  // A time held at the end of its race and never left for the title is stored now too.
  if (!waiting_.empty()) writeOwed_ = true;
  if (!writeOwed_) return Finished(ranking, kStored);
  Try result;
  for (;;) {
    result = Attempt(ranking, lock_, t);
    if (result != kBusy || files::MonotonicMs() - quitBeganMs >= lockWaitMs) break;
    pause(5);
  }
  if (FramesGaveUp()) {
    LetGo();
    return Finished(ranking, kPending);
  }
  if (result == kBusy) {
    result = Attempt(ranking, false, t);
    std::fprintf(stderr,
                 "tesvari: %s stayed locked by another game for %d ms; the ranking was stored "
                 "without the lock, so a time that game stores at once may overwrite it\n",
                 path_.c_str(), lockWaitMs);
  }
  // The game ends: what still cannot be stored is kept for the next game.
  if (result != kStored) result = kRefused;
  return Finished(ranking, result);
}
