// ranking.h -- the thirty-place time ranking: the 720-byte block, its file and its queries.
#pragma once

#include <cstdint>
#include <string>

constexpr int kRankPlaces = 30;     // slots 0..29 are places 1..30
constexpr int kRankSlots = 60;      // the block holds sixty slots; 30..59 are outside the ranking
constexpr double kEmptyTime = 99999.0;
constexpr int32_t kEmptyCode = 30;
constexpr int kNoPlace = -1;

// Stored byte for byte (little-endian) in the ranking file: 60 times, then 60 codes.
struct TimeRanking {
  double rankTime[kRankSlots];
  int32_t rankCode[kRankSlots];
};
static_assert(sizeof(TimeRanking) == 720, "the ranking file is exactly this block");

// Thirty empty slots (time 99999.0, code 30); slots 30..59 become zero.
void FillEmptyRanking(TimeRanking& ranking);

// Replaces the block with the file's first 720 bytes. A missing, empty or short file, or
// anything that is not a regular file (a FIFO, a folder), replaces nothing. Returns whether the
// block was replaced.
bool ReadRanking(TimeRanking& ranking, const char* path);

// Stores the whole block. A ranking that is a link is stored beside the file it leads to; a
// link that leads nowhere is left alone. The old file is replaced in one step (a new file
// written beside it, then renamed over it), so a failed or interrupted write leaves the old
// ranking as it was; where a new file would not keep the old one's owner and group, the folder
// takes no new files or refuses the rename, the 720 bytes are written over the old ones in
// place. A ranking file that exists but may not be written to is left alone. Returns whether
// the block was stored.
bool WriteRanking(const TimeRanking& ranking, const char* path);

// No race is shorter than this: the course is 10000 long and the car's speed stays below 18 a
// frame (more than 555 frames).
constexpr double kShortestRaceTime = 9.0;

// Whether a race can have given this time (the empty time is none).
bool PossibleRaceTime(double t);

// Removes from slots 0..29 the entries whose time no race can give (under kShortestRaceTime,
// not finite, or above the empty time: only damage or a hostile writer makes one); the others
// move up in their order and the tail fills with empty slots. Returns how many went.
int DropImpossibleTimes(TimeRanking& ranking);

// The table the game takes from a ranking file (links followed): its first 720 bytes, where a
// store killed while it wrote in place left them mixed the table it was writing (see
// WriteRankingInPlace), and without the times no race gives (DropImpossibleTimes). False, and
// nothing replaced, for a file shorter than 720 bytes or anything not a regular file.
bool ReadRankingTable(TimeRanking& ranking, const std::string& file);

// Writes the table over the old one in place (a file that cannot be replaced: another user's,
// in a folder that takes no new files or refuses the rename, or on a full disk), with a note of
// both tables after it while it writes, so that a kill at any byte leaves a table that every
// reader takes as the old or the new one, whole. Where the note finds no room, nothing is
// written. Returns whether the table was written.
bool WriteRankingInPlace(const std::string& file, const TimeRanking& fresh);

// The first slot 0..29 whose time is strictly greater than t, or kNoPlace.
int FindPlace(const TimeRanking& ranking, double t);

// The number of slots 0..29 that are not empty.
int CountEntries(const TimeRanking& ranking);

// Inserts time t with player-code index code at slot p (from FindPlace): slots p..30 move
// down one, so the entry pushed out of place 30 lands in slot 30.
void InsertTime(TimeRanking& ranking, int p, double t, int32_t code);

bool IsEmptySlot(const TimeRanking& ranking, int slot);

// Per-code averages and the player's own average, rebuilt from the thirty places. Codes run
// below the empty code; a damaged file's other codes count for nobody.
struct RankingStats {
  double codeTimeSum[kEmptyCode];
  double codeTimeCount[kEmptyCode];
  double ownTimeSum;
  double ownTimeCount;
};

// ownCode is the player's code index, or 0 (or less) while no code has been chosen.
void BuildRankingStats(const TimeRanking& ranking, int ownCode, RankingStats& stats);
