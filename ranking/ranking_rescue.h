// ranking_rescue.h -- finished times that could not reach the ranking file by the time the game
// ended, kept in the player's own data folder until the game next stores into that ranking.
//
// A rescue file is this game's journal (the journal format, see ranking_journal.h) written to
// "<player data folder>/rescue-<16 hex digits>-<journal name>", the digits a hash of the
// ranking's absolute path as the game names it. A later game that stores into the same ranking
// counts its times as the journal of that name, so that a time both rescued and journalled on
// the share is still counted once, and removes the file once its times are in the ranking.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ranking/ranking_journal.h"

// The start of the names of one ranking's rescue files ("rescue-0123456789abcdef-").
std::string RescuePrefix(const std::string& absoluteRankingPath);

// Writes this game's times as its rescue file for that ranking. Returns the file's path, or
// nothing when the player's data folder cannot take it.
std::string WriteRescue(const std::string& absoluteRankingPath, const std::string& journalName,
                        const std::vector<StoredTime>& times);

// The rescue files of that ranking in the player's data folder.
struct RescuedTimes {
  std::string path;
  std::string journalName;
  std::vector<StoredTime> times;
};
// At most maxFiles of them a call, skipping the names in `read` (and adding those it reads), so
// that a folder full of rescue files costs a store no more than a few of them.
constexpr int kRescuesPerStore = 8;
std::vector<RescuedTimes> ReadRescues(const std::string& absoluteRankingPath,
                                      std::set<std::string>& read,
                                      int maxFiles = kRescuesPerStore);

// The times as the player reads them in a line: "45.50 s (B), 61.75 s (C)".
std::string DescribeTimes(const std::vector<StoredTime>& times);

// Writes the rescue file of times that the ranking `shownPath` could not take, for the reason
// `why` ("cannot be written"), and says in one line on stderr where they are, or that they
// are lost where the player's data folder takes no file. Nothing for no times.
void RescueTimes(const std::string& shownPath, const std::string& absoluteRankingPath,
                 const std::string& journalName, const char* why,
                 const std::vector<StoredTime>& times);
