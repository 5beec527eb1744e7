// ranking.cpp -- the thirty-place ranking block, its file and its queries.
#include "ranking/ranking.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "files/files.h"
#include "files/paths.h"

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

namespace {

// While a game writes the ranking in place, the file holds a note after its 720 bytes (where
// every build reads nothing): the header, the table before and the table after, and an FNV-1a
// hash of those. A store killed part-way leaves the first bytes new and the rest old, and the
// note says which two tables they came from, so every reader takes the table that was being
// written, whole; the next store writes it back and cuts the note off.
constexpr char kNoteHeader[] = "TESVARI-INPLACE1";
constexpr size_t kNoteHeaderBytes = 16;
constexpr size_t kTableBytes = sizeof(TimeRanking);
constexpr size_t kNoteBytes = kNoteHeaderBytes + 2 * kTableBytes + 8;

uint64_t Fnv1a(const char* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  return h;
}

// Whether `now` is what a write of `fresh` over `old` that stopped part-way leaves: the first
// bytes new, the rest old, and neither table whole.
bool CutBetween(const char* now, const char* fresh, const char* old) {
  if (std::memcmp(now, fresh, kTableBytes) == 0 || std::memcmp(now, old, kTableBytes) == 0) {
    return false;
  }
  size_t k = 0;
  while (k < kTableBytes && now[k] == fresh[k]) ++k;
  return std::memcmp(now + k, old + k, kTableBytes - k) == 0;
}

}  // namespace

bool ReadRankingTable(TimeRanking& ranking, const std::string& file) {
  char bytes[kTableBytes + kNoteBytes];
  const long got = files::ReadStart(file, bytes, sizeof bytes);
  if (got < static_cast<long>(kTableBytes)) return false;
  const char* note = bytes + kTableBytes;
  uint64_t hash;
  std::memcpy(&hash, note + kNoteBytes - 8, sizeof hash);
  if (got == static_cast<long>(sizeof bytes) &&
      std::memcmp(note, kNoteHeader, kNoteHeaderBytes) == 0 &&
      hash == Fnv1a(note, kNoteBytes - 8)) {
    const char* old = note + kNoteHeaderBytes;
    const char* fresh = old + kTableBytes;
    if (CutBetween(bytes, fresh, old)) std::memcpy(bytes, fresh, kTableBytes);
  }
  TimeRanking now;
  std::memcpy(&now, bytes, sizeof now);
  DropImpossibleTimes(now);
  ranking = now;
  return true;
}

bool WriteRankingInPlace(const std::string& file, const TimeRanking& fresh) {
  TimeRanking old;
  if (files::ReadStart(file, &old, sizeof old) != static_cast<long>(sizeof old)) return false;
  char note[kNoteBytes];
  std::memcpy(note, kNoteHeader, kNoteHeaderBytes);
  std::memcpy(note + kNoteHeaderBytes, &old, kTableBytes);
  std::memcpy(note + kNoteHeaderBytes + kTableBytes, &fresh, kTableBytes);
  const uint64_t hash = Fnv1a(note, kNoteBytes - 8);
  std::memcpy(note + kNoteBytes - 8, &hash, sizeof hash);
  return files::OverwriteInPlace(file, &fresh, sizeof fresh, note, sizeof note);
}

bool WriteRanking(const TimeRanking& ranking, const char* path) {
  // A ranking linked into a share is stored beside its target; a link that leads nowhere (the
  // share is not mounted), or another user's in a sticky shared folder, is left as it is.
  bool dangling = false;
  const std::string target = files::FollowLinks(path, &dangling);
  const auto inPlace = [&ranking](const std::string& file, const void*, size_t) {
    return WriteRankingInPlace(file, ranking);
  };
  return !dangling && files::StoreFile(target, &ranking, sizeof ranking, inPlace);
}

bool PossibleRaceTime(double t) {
  return std::isfinite(t) && t >= kShortestRaceTime && t < kEmptyTime;
}

int DropImpossibleTimes(TimeRanking& ranking) {
  int kept = 0;
  for (int i = 0; i < kRankPlaces; ++i) {
    const double t = ranking.rankTime[i];
    if (t != kEmptyTime && !PossibleRaceTime(t)) continue;
    ranking.rankTime[kept] = t;
    ranking.rankCode[kept] = ranking.rankCode[i];
    ++kept;
  }
  const int dropped = kRankPlaces - kept;
  for (int i = kept; i < kRankPlaces; ++i) {
    ranking.rankTime[i] = kEmptyTime;
    ranking.rankCode[i] = kEmptyCode;
  }
  return dropped;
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
