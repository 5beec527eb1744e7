// file_lock.h -- the advisory lock that games sharing a ranking take while they store.
#pragma once

#include <sys/types.h>

#include <string>

namespace files {

// An advisory write lock on a file, taken without ever waiting unboundedly. The lock belongs to
// the open file, not to the process, so reading or closing the locked file elsewhere in the
// game does not drop it. Record locks also reach the server on network shares that pass them.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Unlock(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // kBusy: another game holds it. kDenied: the lock file is there but this user may not open
  // it (another user's). kUnavailable: the place refuses a lock file (a folder that takes no
  // new files, a read-only file system, something that is not a regular file there).
  // kFailed: the file system did not answer (a share that went away).
  enum Result { kLocked, kBusy, kDenied, kUnavailable, kFailed };
  // One try, never waiting: the lock file is opened (created when missing and create is set;
  // a link or a non-regular file there is not used) and locked if no one else holds it. A lock
  // file made here gets the permission bits `mode` whatever the umask (so that every user who
  // may write the ranking may take its lock), or what the umask leaves when mode is 0.
  Result TryLock(const std::string& lockPath, bool create = true, mode_t mode = 0);
  void Unlock();
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace files
