// ranking_file.h -- the one owner of the ranking the game shows and of every finished time on its
// way to the shared file.
//
// The game hands a finished time over once, at the end of its race (Hold), and reads the board
// (board()), which changes only within the calls below. The file work itself (ranking_store.h)
// runs on a thread of its own (file_worker.h): each call hands a job over and waits for the
// answer only while the thread gets on with it, so on a local disk every call is done within
// the frame, as the game has always had it. When the share stalls, the frame goes on with the
// board it has, and the answer (a table read, a time stored) is taken in the first call after
// it arrives; reads that pile up meanwhile are done once. A table asked for before a race end
// placed its time on the board is not taken: the placing stays as the result shows it.
//
// From the frame its race ends, a finished time is in the ranking file, or waiting (the board
// shows it, and it is stored on a later frame), or, when the game ends with the file out of
// reach, kept in a rescue file in the player's data folder that one line on stderr names
// (ranking_rescue.h).
#pragma once

#include <cstdint>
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

  // The board starts as thirty empty places. lock false stores as builds without the lock and
  // the journals do (last writer wins); only for tests that show what they buy.
  explicit RankingFile(std::string path, bool lock = true);
  // Lets the file thread finish what it was given (never waiting on a stalled share); a time
  // that still waits then is kept in a rescue file, and one line says where.
  ~RankingFile();
  RankingFile(const RankingFile&) = delete;
  RankingFile& operator=(const RankingFile&) = delete;

  // The thirty places as the game shows them (slots 30..59 as the block carries them).
  const TimeRanking& board() const { return board_; }

  // Replaces the board with the file (start-up, the title's re-read, the race end), with the
  // journalled times it lacks that still place and the times that still wait to be stored.
  // Returns whether the file was read in this call.
  bool Read();

  // Where a finished time went on the board: its slot (kNoPlace when it found none) and the
  // places taken before it went in.
  struct Placing {
    int slot = kNoPlace;
    int entries = 0;
  };
  // The end of a race: places the finished time t on the board, as the result shows it, and
  // keeps it from now on. It waits for the player to leave the result (nothing is written
  // before); should the game end first, quitting stores or rescues it.
  Placing Hold(double t, int32_t code);

  // Leaving the result: re-reads the file, merges the held times into it and writes it back,
  // all at once when the lock is free. When the file cannot be read, the board, which holds the
  // time from the end of its race, is written as it is. After a retirement the file is still
  // written.
  void Store();

  // Once a frame: takes what the file thread answered meanwhile; while something waits, one
  // more try (the next frame while another game holds the lock, less and less often while the
  // file is out of reach).
  void RetryWaiting();

  // On quitting: waits at most waitMs in all. While another game holds the lock, it stores
  // anyway after most of that time, as builds without the lock do, and says so in one line on
  // stderr. A time that cannot be stored by then (the file out of reach, the share stalled)
  // goes into a rescue file. The object's end waits no longer than what is left of waitMs.
  void FinishWaiting(int waitMs = kQuitWaitMs);

  // The game's other file written during play (the ball layout) goes through the same file
  // thread: written as StoreFile writes it, waited for as a frame waits for the ranking, and
  // when the share lags, only the last of the layouts asked for meanwhile is written.
  void SaveAside(const std::string& path, std::string bytes);

  // Whether a store is owed: a time waits, or a write asked for is not done yet.
  bool waiting() const { return writeOwed_; }
  // Whether a read asked for is still on its way (a share that is slow to answer); the next
  // call takes it once it has arrived.
  bool reading() const { return readQueued_; }

 private:
  enum class Job { kRead, kHold, kStore, kRetry, kFinish, kSaveAside };
  // One job for the file thread, with the board as it stood when the job was handed over.
  struct Request {
    Job job;
    uint64_t placings = 0;  // race-end placings on the board so far
    TimeRanking board = {};
    FinishedTime time = {};  // kHold: the finished time
    long quitBeganMs = 0;    // kFinish: when quitting began (monotonic)
    int lockWaitMs = 0;      // kFinish: how long after that another game's lock is waited for
  };
  // What the file thread answered to one job.
  struct Answer {
    Job job;
    uint64_t placings = 0;
    bool read = false;  // kRead: the file was read
    TimeRanking table = {};
    RankingStore::Outcome stored;  // a store's outcome; kHold: the time's base in `recorded`
  };
  struct Shared;

  // Hands a job to the file thread and, when it was free (no earlier job stalled), waits for it
  // as a frame waits. Returns whether a read answered meanwhile read the file.
  bool Send(const Request& request);
  FileWorker::Ticket Post(const Request& request);
  // Takes the answers that arrived, in order. Returns whether the last read among them, taken
  // onto the board, read the file.
  bool TakeAnswers();
  // Gives the unsettled times the bases the file thread counted for them.
  void NoteRecorded(const std::vector<FinishedTime>& recorded);
  // Keeps the times that are not known to be stored in a rescue file, from this thread.
  void RescueUnsettled(const char* why);

  std::string path_;
  std::string absolutePath_;
  std::string journalName_;
  std::shared_ptr<Shared> shared_;
  FileWorker worker_;  // after shared_: ends before it

  TimeRanking board_;
  uint64_t placings_ = 0;  // times a race end placed a time on the board
  bool readQueued_ = false;
  int storesQueued_ = 0;  // stores handed over and not yet answered
  bool writeOwed_ = false;
  long quitBy_ = -1;  // when quitting must be over (monotonic ms), once it has begun
  int retryIn_ = 0;
  int retryStep_ = 1;
  uint64_t nextId_ = 1;
  std::vector<FinishedTime> unsettled_;  // handed over, not yet known to be stored
};
