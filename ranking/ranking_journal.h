// ranking_journal.h -- the times each game stores, also kept in a journal of its own beside the
// ranking, so that a time which another PC's store overwrote comes back.
//
// On shares whose locks do not reach the other PCs (sshfs, some SMB and NFS set-ups), two
// games storing at once each write the table as they read it, and one of the two times is lost
// from "TimeRanking.tr". The folder "TimeRanking.tr.d" beside the ranking holds one small file
// per running game ("<host>-<user>-<random id>.tj"), written by that game alone, so no write of
// one game can undo another's. Every read of the ranking inserts the journalled times the table
// lacks and that still place; the next store writes them back into the file. The file itself
// stays the 720-byte block that builds without journals read and write.
//
// The journals are a help, never something a time depends on: a game keeps its own times in
// memory and puts them into every table it reads or stores, whatever the folder lets it read.
// The folder is never followed when it is a link, and every journal is opened inside it.
//
// A journal: the 16-byte header "TESVARI-TIMES-1\n", then 24-byte records, little-endian: the
// time (double), the player code (int32), the base (uint32, below), and an FNV-1a hash of those
// 16 bytes. Files larger than kJournalMaxBytes or of another size than a header and whole
// records, with another header, and records whose hash, time, code or base is off are ignored.
//
// The table holds no more than time and code, so two entries of the same time and code are told
// apart by counting: a time's base is how many entries of that time and code the game saw in
// the table, beyond those that journals account for, when its race ended (entries stored by
// builds without journals). The table then wants, of each time and code, the largest base of
// its records plus the number of its records.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ranking/ranking.h"

namespace files {
class Folder;
}

constexpr size_t kJournalMaxBytes = 64 * 1024;
// Journal files opened in one look at the folder (each read of the ranking); the others, newest
// first, on the looks after it. A journal that has not changed since it was read is not opened.
constexpr int kJournalReadsPerLook = 64;

struct StoredTime {
  double t;
  int32_t code;
  int32_t base;  // entries of this time and code before it that no journal accounts for
};

// Whether a race can have given this time: the car needs more than 555 frames (9.26 s) to cover
// the course at its top speed, a stored time is below the empty time, the code is a player's
// and the base lies within the places. Anything else in a journal is damage.
bool ValidTime(const StoredTime& s);

// Inserts into the table, by the placing rule, the entries of these times that it lacks (see
// the base above) and that still place. Returns how many were inserted.
int InsertMissingTimes(TimeRanking& ranking, const std::vector<StoredTime>& times);

// Whether slots 0..29 are in ascending order, as every game keeps them. Only a foreign writer or
// damage makes a table that is not; counting equal entries means nothing there.
bool IsOrdered(const TimeRanking& ranking);

// The base of a time that has just been placed into the table at the race end, given the times
// that journals (and this game's unjournalled waiting times) hold; 0 in a table out of order.
int32_t BaseOf(const TimeRanking& ranking, double t, int32_t code,
               const std::vector<StoredTime>& known);

// Adds to `records` those of `more` that it does not hold already, counting each record (time,
// code and base) as often as it appears: the union of two copies of one journal.
void AddMissingRecords(std::vector<StoredTime>& records, const std::vector<StoredTime>& more);

// How many entries of this time and code the thirty places hold.
int CountInTable(const TimeRanking& ranking, double t, int32_t code);

// The journal folder of a ranking file: "<ranking>.d" beside it.
std::string JournalFolder(const std::string& rankingFile);

// A journal file's bytes, and back. Decoding is false for a file that is no journal of this
// game; otherwise the valid records are added to times.
std::string EncodeJournal(const std::vector<StoredTime>& times);
bool DecodeJournal(const std::string& bytes, std::vector<StoredTime>& times);
// Whether a name is a journal's ("*.tj", not hidden).
bool IsJournalName(const std::string& name);

// Every valid record of every journal in the folder; none when there is no folder.
std::vector<StoredTime> ReadJournals(const std::string& folder);

// The other games' journals in one folder as far as they have been read, by file name.
using JournalTimes = std::map<std::string, std::vector<StoredTime>>;

// Reads a journal folder a little at a time: a journal is read again only when its size, its
// modification time or its file changed, and at most readsPerLook files are opened a look.
// Files whose size is not a journal's are never opened; those whose header is not a journal's
// are not read further.
class JournalShelf {
 public:
  // Looks at the folder again (skipping the file named `own`) and returns what it holds.
  const JournalTimes& Look(const files::Folder& folder, const std::string& own,
                           int readsPerLook = kJournalReadsPerLook);
  // What the last look returned.
  const JournalTimes& times() const { return times_; }
  // When each journal now on the shelf was last written, in nanoseconds since 1970.
  long long WrittenNs(const std::string& name) const;
  void Forget(const std::string& name);

 private:
  struct Seen {
    long long size = -1;
    long long modifiedNs = 0;
    unsigned long long inode = 0;
    bool journal = false;
  };
  std::map<std::string, Seen> seen_;
  JournalTimes times_;
};

// This game's own journal. Its times are kept in memory and put into every table the game reads
// or stores, so that they count whether or not the folder can be read (or written) at all.
class RankingJournal {
 public:
  RankingJournal();

  const std::string& name() const { return name_; }
  const std::vector<StoredTime>& times() const { return times_; }

  // Adds a stored time to this game's journal in memory. False for a time no race gives.
  bool Add(const StoredTime& time);
  // Writes the journal into the folder (made when missing) when it changed since it was last
  // written there. Returns whether the folder holds it as it is now.
  bool Write(const std::string& folder);

  // The other games' journals in the folder, read as JournalShelf reads them.
  const JournalTimes& Others(const std::string& folder);

  // With the table just written: drops this game's times that no longer place, and removes the
  // journals of other games none of whose times places any more (a time never places again once
  // it has left the ranking) and that were last written more than a minute ago, and the
  // temporaries of journal writes that were killed.
  void Prune(const std::string& folder, const TimeRanking& ranking);

 private:
  std::string name_;
  std::vector<StoredTime> times_;
  std::string writtenTo_;  // the folder that holds times_ as they are now, if any
  std::string shelfFolder_;
  JournalShelf shelf_;
};
