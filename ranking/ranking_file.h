// ranking_file.h -- the shared ranking file as one game reads it and stores its times into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ranking/ranking.h"
#include "ranking/ranking_journal.h"

// Games that share the file store under an advisory lock on "TimeRanking.tr.lock" beside it
// (beside the file a linked ranking leads to). A time is never written without the lock: when
// another game holds it, the time waits in memory, stays in the table the game shows, and is
// stored on a later frame as soon as the lock is free. Nothing here ever waits unboundedly.
// Where the share's locks do not reach the other PCs, the journals beside the ranking (see
// ranking_journal.h) bring back any time a concurrent store overwrote.
class RankingFile {
 public:
  static constexpr int kQuitWaitMs = 2000;

  // lock false stores as builds without the lock and the journals do (last writer wins); only
  // for tests that show what they buy.
  explicit RankingFile(std::string path, bool lock = true);

  // Replaces the table with the file (start-up, the title's re-read, the race end), then
  // inserts the journalled times it lacks that still place, and the times that still wait to be
  // stored. Returns whether the file was read.
  bool Read(TimeRanking& ranking);

  // Leaving the result: re-reads the file, inserts a finished race's time t and writes the
  // table back, all at once when the lock is free. When the file cannot be read, the table,
  // which already holds the time from the end of the race, is written as it is. A retirement
  // stores nothing but still writes the file.
  void Store(TimeRanking& ranking, bool finished, double t, int32_t code);

  // Once a frame: while something waits, one try of the lock without waiting; stores it if free.
  void RetryWaiting(TimeRanking& ranking);

  // On quitting: waits at most waitMs for the lock; if another game still holds it, stores
  // anyway, as builds without the lock do, and says so in one line on stderr.
  void FinishWaiting(TimeRanking& ranking, int waitMs = kQuitWaitMs);

  bool waiting() const { return writeWaiting_; }

 private:
  enum Outcome { kDone, kBusy, kUnreachable };
  Outcome TryStore(TimeRanking& ranking, bool lock);
  void InsertStoredTimes(TimeRanking& ranking, const std::string& target, bool reread) const;

  std::string path_;
  bool lock_;
  RankingJournal journal_;
  struct Waiting {
    StoredTime time;
    bool journalled;
  };
  std::vector<Waiting> waiting_;  // finished races' times not yet in the file
  bool writeWaiting_ = false;      // a write is owed (also for a retirement)
};
