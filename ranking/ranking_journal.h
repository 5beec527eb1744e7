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
// A journal: the 16-byte header "TESVARI-TIMES-1\n", then 24-byte records, little-endian: the
// time (double), the player code (int32), the base (uint32, below), and an FNV-1a hash of those
// 16 bytes. Files larger than kJournalMaxBytes, with another header, and records whose hash,
// time, code or base is off are ignored.
//
// The table holds no more than time and code, so two entries of the same time and code are told
// apart by counting: a time's base is how many entries of that time and code the game saw in
// the table, beyond those that journals account for, when its race ended (entries stored by
// builds without journals). The table then wants, of each time and code, the largest base of
// its records plus the number of its records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ranking/ranking.h"

constexpr size_t kJournalMaxBytes = 64 * 1024;
constexpr int kJournalMaxFiles = 256;

struct StoredTime {
  double t;
  int32_t code;
  int32_t base;  // entries of this time and code before it that no journal accounts for
};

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

// The journal folder of a ranking file: "<ranking>.d" beside it.
std::string JournalFolder(const std::string& rankingFile);

// Every valid record of every journal in the folder; none when there is no folder.
std::vector<StoredTime> ReadJournals(const std::string& folder);

// This game's own journal.
class RankingJournal {
 public:
  RankingJournal();

  // Adds a stored time to this game's journal in the folder (made when missing). Returns
  // whether it is written there.
  bool Record(const std::string& folder, const StoredTime& time);

  // With the table just written: drops this game's times that no longer place, and removes the
  // journals of other games none of whose times places any more (a time never places again once
  // it has left the ranking) and that were last written more than a minute ago.
  void Prune(const std::string& folder, const TimeRanking& ranking);

 private:
  std::string name_;
  std::vector<StoredTime> times_;
};
