// lock_holder.h -- another game that took the ranking's lock and was then stopped, as by a
// debugger or a suspended laptop: it holds the lock for as long as it lives.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Forks a process that takes a write lock on lockPath the way older builds of the game do (a
// record lock of the process) and stops itself. Returns its id once it is stopped with the
// lock, or -1 when it could not take the lock. The caller kills it with SIGKILL and reaps it.
inline pid_t StartStoppedLockHolder(const std::string& lockPath) {
  const pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0666);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) ::_exit(1);
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  int status = 0;
  if (holder < 0 || ::waitpid(holder, &status, WUNTRACED) != holder) return -1;
  return WIFSTOPPED(status) ? holder : -1;
}
