// ranking.cpp -- the thirty-place ranking block, its file and its queries.
#include "ranking/ranking.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  // Read into a spare block first: a short file must not leave the table half old, half new.
  TimeRanking fresh;
  size_t got = std::fread(&fresh, 1, sizeof fresh, file);
  std::fclose(file);
  if (got != sizeof fresh) return false;
  ranking = fresh;
  return true;
}

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteRanking(const TimeRanking& ranking, const char* path) {
  // A ranking file that is there but read-only (or not a file) stays as it is, as it would
  // for a plain write.
  struct stat st;
  const bool exists = ::stat(path, &st) == 0;
  if (exists && (!S_ISREG(st.st_mode) || ::access(path, W_OK) != 0)) return false;
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  std::string temp = std::string(path) + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    // A folder that takes no new files (a locked share) may still hold a ranking that anyone
    // may write: store into it in place. A reader meanwhile sees a short file and ignores it.
    if (!exists) return false;
    fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, &ranking, sizeof ranking);
    return (::close(fd) == 0) && written;
  }
  // No fsync: the rename alone makes a killed game leave the old file or the new one, and a
  // flush to a network share could stall the frame.
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, &ranking, sizeof ranking);
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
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
    if (IsEmptySlot(ranking, i) || code < 0 || code >= 30) continue;
    if (ownCode > 0 && code == ownCode) {
      stats.ownTimeSum += ranking.rankTime[i];
      stats.ownTimeCount += 1.0;
    }
    stats.codeTimeSum[code] += ranking.rankTime[i];
    stats.codeTimeCount[code] += 1.0;
  }
}
