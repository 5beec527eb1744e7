// ranking_store.h -- the shared ranking file as one game reads it and stores its times into it,
// all of it file work that the ranking's worker thread does (see ranking_file.h for the game's
// side).
//
// Games that share the file store under an advisory lock on "TimeRanking.tr.lock" beside it
// (beside the file a linked ranking leads to). A time is never written without the lock: when
// another game holds it, the time waits and is stored on a later try as soon as the lock is free.
// A time leaves the waiting list only once the ranking file, read back after the store, holds
// it (or it no longer places there); a store that finds the file out of reach keeps it waiting.
// Where the share's locks do not reach the other PCs, the journals beside the ranking (see
// ranking_journal.h) bring back any time a concurrent store overwrote.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ranking/ranking.h"
#include "ranking/ranking_journal.h"
#include "ranking/ranking_rescue.h"

// A finished race's time, as the game handed it over: id counts from 1 in the order of races.
struct FinishedTime {
  uint64_t id;
  StoredTime time;
};

class RankingStore {
 public:
  // absolutePath names the ranking for its rescue files (see ranking_rescue.h). framesGaveUp,
  // when given, is set once quitting's bound ran out and the game thread kept what waited in a
  // rescue file itself: from then on nothing is stored or rescued here, so that a time is never
  // rescued twice nor a line said twice.
  RankingStore(std::string path, bool lock, std::string absolutePath,
               const std::atomic<bool>* framesGaveUp = nullptr);

  const std::string& journalName() const { return journal_.name(); }

  // Where the ranking file is, its link (if any) followed once per job as the kernel would
  // let the player's own open follow it.
  struct Target {
    std::string file;      // the ranking file itself
    bool reachable = false;  // false: a link that leads nowhere, or one that is not followed
    bool foreign = false;    // another user's link in a sticky shared folder: never followed
    bool local = false;      // on a disk of this machine (see file_worker.h)
  };
  Target Resolve() const;

  // The file's block, or `basis` where it cannot be read, with the journalled times and the
  // times that still wait that it lacks and that place.
  struct Table {
    bool read = false;
    TimeRanking ranking;
  };
  Table Read(const TimeRanking& basis, const Target& target);

  struct Outcome {
    TimeRanking ranking;                 // the table as stored, or as it stands
    bool waiting = false;                // something is still to be stored
    bool lockBusy = false;               // because another game holds the lock
    std::vector<FinishedTime> settled;   // in the file now, or kept in a rescue file, or given up
    std::vector<FinishedTime> recorded;  // put into this game's journal, with their bases
  };
  // The end of a race: a finished race's time joins the waiting times, with its base counted
  // in basis, the table the game shows with the time just placed into it. Nothing is written
  // until a store (or quitting). Returns the time as this game's journal records it, if it does.
  std::vector<FinishedTime> Hold(const TimeRanking& basis, const FinishedTime& time,
                                 const Target& target);
  // Leaving the result: one try of what waits (a retirement still writes the file). basis is
  // the table the game shows, holding the time from the end of the race.
  Outcome Store(const TimeRanking& basis, const Target& target);
  // One more try of what waits.
  Outcome Retry(const TimeRanking& basis, const Target& target);
  // Quitting, which began at quitBeganMs (monotonic): tries while another game holds the lock
  // (pausing between tries) until lockWaitMs after that, then stores without it and says so; a
  // time that still cannot be stored goes into a rescue file, and one line says where. The wait
  // is counted from the quit itself, so a job that starts late (a busy machine, a try of the
  // frame before still under way) leaves the store its share of the quitting bound.
  Outcome Finish(const TimeRanking& basis, long quitBeganMs, int lockWaitMs,
                 const std::function<void(int)>& pause, const Target& target);

 private:
  enum Try { kStored, kBusy, kPending, kRefused };
  // One store of what waits into the file, under the lock when lock is set.
  Try Attempt(TimeRanking& ranking, bool lock, const Target& target);

  // Every time the journals, the rescue files and this game hold, for counting; target is the
  // ranking file the journals lie beside, or nothing when it cannot be reached.
  std::vector<StoredTime> KnownTimes(const std::string& target);
  void InsertStoredTimes(TimeRanking& ranking, const std::string& target, bool reread);
  // Moves the times that the file, read back, holds (or no longer places) out of waiting_.
  void Settle(const TimeRanking& written, const TimeRanking& back, bool backRead);
  // Keeps what still waits in a rescue file and says so in one line; nothing waits then.
  void Rescue();
  Outcome Finished(const TimeRanking& ranking, Try result);

  bool FramesGaveUp() const { return framesGaveUp_ != nullptr && *framesGaveUp_; }
  // What waits is the game thread's now; nothing is left to do here.
  void LetGo();

  std::string path_;
  bool lock_;
  std::string absolutePath_;
  const std::atomic<bool>* framesGaveUp_;
  RankingJournal journal_;
  struct Waiting {
    FinishedTime time;
    bool journalled;  // in this game's journal, which every table takes in
  };
  std::vector<Waiting> waiting_;  // finished races' times not yet in the file
  bool writeOwed_ = false;         // a write is owed (also for a retirement)
  std::string why_;                // what kept the last try from storing, for the player
  std::set<std::string> rescuesRead_;  // the rescue files read so far
  bool saidForeign_ = false;
  std::vector<RescuedTimes> rescued_;  // earlier games' times for this ranking
  std::vector<FinishedTime> settledNow_, recordedNow_;
};
