// ranking_merge.cpp -- storing a time into the shared ranking file under a lock file.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "ranking/ranking.h"

namespace {

// Wakes a thread blocked on the lock when its wait is over. The handler does nothing: the
// signal only interrupts the wait. It stays installed, so a late signal is always harmless.
int WakeSignal() {
  static const int signal = [] {
    const int s = SIGRTMIN + 3;
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the blocked lock call returns EINTR
    ::sigaction(s, &action, nullptr);
    return s;
  }();
  return signal;
}

// An advisory write lock on "<ranking>.lock", held while it lives. Record locks (fcntl) work on
// network shares where whole-file locks may not. Waiters sleep in the kernel rather than
// polling, so the game that holds the lock is not starved of the processor.
class RankingLock {
 public:
  RankingLock(const char* rankingPath, int waitMs) {
    if (waitMs < 0) return;
    const std::string path = std::string(rankingPath) + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;  // e.g. a read-only folder: go on unlocked
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_SETLK, &lock) == 0) return;

    // Someone else stores a time right now: wait for them, but not for long.
    struct sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = WakeSignal();
    event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    timer_t timer;
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return;
    struct itimerspec wait = {};
    wait.it_value.tv_sec = waitMs / 1000;
    wait.it_value.tv_nsec = (waitMs % 1000) * 1000000L;
    ::timer_settime(timer, 0, &wait, nullptr);
    ::fcntl(fd_, F_SETLKW, &lock);  // 0 with the lock, or EINTR when the wait is over
    ::timer_delete(timer);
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
