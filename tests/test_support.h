// test_support.h -- helpers the game's tests share, one version of each, by what they are about.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ranking/ranking.h"

// The ranking: tables made from their places, and places read back from tables and files. ------

// The places 1.. of a ranking as (time, code) pairs, up to the first empty slot.
using Places = std::vector<std::pair<double, int32_t>>;

// Thirty places holding these entries, each inserted as the game inserts a time (an equal time
// after the older one), so that the block's slots 30 and 31 are what the game's own leave.
inline TimeRanking RankingOf(const Places& entries) {
  TimeRanking r;
  FillEmptyRanking(r);
  for (const auto& [t, code] : entries) InsertTime(r, FindPlace(r, t), t, code);
  return r;
}

// The same, with every time of one player code.
inline TimeRanking RankingOf(const std::vector<double>& times, int32_t code) {
  Places entries;
  for (double t : times) entries.emplace_back(t, code);
  return RankingOf(entries);
}

inline Places PlacesOf(const TimeRanking& r) {
  Places out;
  for (int i = 0; i < kRankPlaces && !IsEmptySlot(r, i); ++i) {
    out.emplace_back(r.rankTime[i], r.rankCode[i]);
  }
  return out;
}

// The places of a ranking file's first 720 bytes; none for a missing or shorter file, or for
// something that is not a regular file (a FIFO is never opened). Read with the C++ streams,
// which a test's preloaded stall library does not hold up.
inline Places FilePlaces(const std::string& path) {
  TimeRanking r;
  FillEmptyRanking(r);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return PlacesOf(r);
  std::ifstream in(path, std::ios::binary);
  TimeRanking read;
  if (in.read(reinterpret_cast<char*>(&read), sizeof read)) r = read;
  return PlacesOf(r);
}

// The block's 720 bytes, as the ranking file holds them.
inline std::string BytesOf(const TimeRanking& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}
