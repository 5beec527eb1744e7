// ranking.cpp -- the thirty-place ranking block, its file and its queries.
#include "ranking/ranking.h"

#include <cstring>
#include <string>

#include "platform/files/files.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the ranking file is the little-endian block as it lies in memory");

void FillEmptyRanking(TimeRanking& ranking) {
  std::memset(&ranking, 0, sizeof ranking);
  for (int i = 0; i < kRankPlaces; ++i) {
    ranking.rankTime[i] = kEmptyTime;
    ranking.rankCode[i] = kEmptyCode;
  }
}

bool ReadRanking(TimeRanking& ranking, const char* path) {
  // Read into a spare block first: a short file must not leave the table half old, half new.
  TimeRanking fresh;
  if (files::ReadStart(path, &fresh, sizeof fresh) != static_cast<long>(sizeof fresh)) return false;
  ranking = fresh;
  return true;
}

bool WriteRanking(const TimeRanking& ranking, const char* path) {
  // A ranking linked into a share is stored beside its target; a link that leads nowhere (the
  // share is not mounted) is left as it is.
  bool dangling = false;
  const std::string target = files::FollowLinks(path, &dangling);
  return !dangling && files::StoreFile(target, &ranking, sizeof ranking);
}

int FindPlace(const TimeRanking& ranking, double t) {
  for (int i = 0; i < kRankPlaces; ++i) {
    if (ranking.rankTime[i] > t) return i;
  }
  return kNoPlace;
}

bool IsEmptySlot(const TimeRanking& ranking, int slot) {
  return ranking.rankTime[slot] == kEmptyTime;
}

int CountEntries(const TimeRanking& ranking) {
  int count = 0;
  for (int i = 0; i < kRankPlaces; ++i) {
    if (!IsEmptySlot(ranking, i)) ++count;
  }
  return count;
}

void InsertTime(TimeRanking& ranking, int p, double t, int32_t code) {
  if (p < 0 || p >= kRankPlaces) return;
  // Slot 29 is pushed into slot 30 and slot 30 into 31; nothing is lost inside the block.
  for (int k = kRankPlaces; k >= p; --k) {
    ranking.rankTime[k + 1] = ranking.rankTime[k];
    ranking.rankCode[k + 1] = ranking.rankCode[k];
  }
  ranking.rankTime[p] = t;
  ranking.rankCode[p] = code;
}

void BuildRankingStats(const TimeRanking& ranking, int ownCode, RankingStats& stats) {
  std::memset(&stats, 0, sizeof stats);
  for (int i = 0; i < kRankPlaces; ++i) {
    const int32_t code = ranking.rankCode[i];
    if (IsEmptySlot(ranking, i) || code < 0 || code >= kEmptyCode) continue;
    if (ownCode > 0 && code == ownCode) {
      stats.ownTimeSum += ranking.rankTime[i];
      stats.ownTimeCount += 1.0;
    }
    stats.codeTimeSum[code] += ranking.rankTime[i];
    stats.codeTimeCount[code] += 1.0;
  }
}
