// ranking_merge.cpp -- storing a time into the shared ranking file under a lock file.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "ranking/ranking.h"

namespace {

// An advisory write lock on "<ranking>.lock", held while it lives. Record locks (fcntl) work on
// network shares where whole-file locks may not.
class RankingLock {
 public:
  RankingLock(const char* rankingPath, int waitMs) {
    if (waitMs < 0) return;
    const std::string path = std::string(rankingPath) + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;  // e.g. a read-only folder: go on unlocked
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      struct flock lock = {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (::fcntl(fd_, F_SETLK, &lock) == 0) return;
      if (std::chrono::steady_clock::now() >= deadline) return;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  ~RankingLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  RankingLock(const RankingLock&) = delete;
  RankingLock& operator=(const RankingLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

void MergeRaceTime(TimeRanking& ranking, const char* path, bool finished, double t, int32_t code,
                   int lockWaitMs) {
  RankingLock lock(path, lockWaitMs);
  const bool reread = ReadRanking(ranking, path);
  if (finished && reread) {
    const int p = FindPlace(ranking, t);
    if (p != kNoPlace) InsertTime(ranking, p, t, code);
  }
  WriteRanking(ranking, path);
}
