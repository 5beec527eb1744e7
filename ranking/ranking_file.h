// ranking_file.h -- the shared ranking file as the game's frames read it and store times into it.
//
// The file work itself (ranking_store.h) runs on a worker thread of its own (file_worker.h):
// each operation here hands it over and waits for the answer only while the worker gets on
// with it, so on a local disk every operation is done within the call, as the game has always
// had it. When the share stalls, the frame goes on with the table it has, and the answer (a
// table read, a time stored) is taken in the first call after it arrives; reads that pile up
// meanwhile are done once. A table the game has changed since the answer was asked for (a
// race end's placing) is left as the game made it.
//
// A finished race's time is in the ranking file, or waiting (the board shows it, and it is
// stored on a later frame), or, when the game ends with the file out of reach, kept in a rescue
// file in the player's data folder that one line on stderr names (ranking_rescue.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ranking/file_worker.h"
#include "ranking/ranking.h"
#include "ranking/ranking_store.h"

class RankingFile {
 public:
  // Quitting waits for the file at most this long in all, the lock's wait included.
  static constexpr int kQuitWaitMs = 1000;

  // lock false stores as builds without the lock and the journals do (last writer wins); only
  // for tests that show what they buy.
  explicit RankingFile(std::string path, bool lock = true);
  // Lets the worker finish what it was given (never waiting on a stalled share); a time that
  // still waits then is kept in a rescue file, and one line says where.
  ~RankingFile();
  RankingFile(const RankingFile&) = delete;
  RankingFile& operator=(const RankingFile&) = delete;

  // Replaces the table with the file (start-up, the title's re-read, the race end), then
  // inserts the journalled times it lacks that still place, and the times that still wait to be
  // stored. Returns whether the file was read in this call.
  bool Read(TimeRanking& ranking);

  // The end of a race: the finished time t, which the game has just placed into the table,
  // is this object's from now on. It waits for the player to leave the result (nothing is
  // written before), and should the game end first, quitting stores or rescues it.
  void Hold(TimeRanking& ranking, double t, int32_t code);

  // Leaving the result: re-reads the file, inserts the finished race's time (held at the end
  // of the race; t and code are held here when it was not) and writes the table back, all at
  // once when the lock is free. When the file cannot be read, the table, which already holds
  // the time from the end of the race, is written as it is. A retirement stores nothing but
  // still writes the file.
  void Store(TimeRanking& ranking, bool finished, double t, int32_t code);

  // Once a frame: takes what the worker answered meanwhile; while something waits, one more
  // try (the next frame while another game holds the lock, less and less often while the file
  // is out of reach).
  void RetryWaiting(TimeRanking& ranking);

  // On quitting: waits at most waitMs in all. While another game holds the lock, it stores
  // anyway after most of that time, as builds without the lock do, and says so in one line on
  // stderr. A time that cannot be stored by then (the file out of reach, the share stalled)
  // goes into a rescue file. The object's end waits no longer than what is left of waitMs.
  void FinishWaiting(TimeRanking& ranking, int waitMs = kQuitWaitMs);

  // The game's other file written during play (the ball layout) goes through the same file
  // thread: written as StoreFile writes it, waited for as a frame waits for the ranking, and
  // when the share lags, only the last of the layouts asked for meanwhile is written.
  void SaveAside(const std::string& path, std::string bytes);

  bool waiting() const { return writeOwed_; }
  // Whether a read asked for is still on its way (a share that is slow to answer); the next
  // call takes it once it has arrived.
  bool reading() const { return readQueued_; }

 private:
  // What a job of the worker answered.
  struct Answer {
    uint64_t edits;  // the game's edits of the table counted when the job was handed over
    bool isRead = false;
    bool isHold = false;  // a held time's base, in stored.recorded
    bool read = false;
    TimeRanking ranking;
    RankingStore::Outcome stored;  // for a store
  };
  struct Shared;

  // Notes a change the game made to the table since this class last handed it one.
  void NoteEdits(const TimeRanking& ranking);
  // The ranking file as one job finds it (its link followed once); tells the worker whether it
  // lies on a local disk.
  static RankingStore::Target Resolved(Shared& shared, FileWorker::Job& worker);
  // Gives the unsettled times the bases the worker counted for them.
  void NoteRecorded(const std::vector<FinishedTime>& recorded);
  // Takes the answers that arrived, in order; returns the last read's answer, if any arrived.
  void TakeAnswers(TimeRanking& ranking, bool* read = nullptr);
  // Hands a job over and, when the worker was free (no earlier job stalled), waits for it.
  void HandOver(TimeRanking& ranking, std::function<void(Shared&, FileWorker::Job&)> job,
                bool free, bool* read = nullptr);
  // Keeps the times that are not known to be stored in a rescue file, from this thread.
  void RescueUnsettled(const char* why);

  std::string path_;
  std::string absolutePath_;
  std::string journalName_;
  std::shared_ptr<Shared> shared_;
  FileWorker worker_;  // after shared_: ends before it

  TimeRanking handed_ = {};  // the table last handed to the game from here
  bool handedValid_ = false;
  uint64_t edits_ = 0;
  bool readQueued_ = false;
  int storesQueued_ = 0;  // stores handed over and not yet answered
  bool writeOwed_ = false;
  bool held_ = false;    // a finished time held at the end of its race, not yet left
  long quitBy_ = -1;     // when quitting must be over (monotonic ms), once it has begun
  int retryIn_ = 0;
  int retryStep_ = 1;
  uint64_t nextId_ = 1;
  std::vector<FinishedTime> unsettled_;  // handed over, not yet known to be stored
};
