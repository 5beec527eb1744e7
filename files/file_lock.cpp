// file_lock.cpp -- the ranking's advisory lock: one try, never a wait.
#include "files/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/files.h"
#include "files/paths.h"

namespace files {

FileLock::Result FileLock::TryLock(const std::string& lockPath, bool create, mode_t mode) {
  Unlock();
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(lockPath.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT && create) {
    // Made here: its bits are the ranking's, not this user's umask, or another user who may
    // write the ranking could not open its lock and would have to store without it.
    fd = ::open(lockPath.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      if (mode == 0) mode = NewFileModeIn(ParentFolder(lockPath));
      ::fchmod(fd, mode & 0666);  // where permissions are kept at all
    } else if (errno == EEXIST) {
      fd = ::open(lockPath.c_str(), kFlags);  // another game made it just now
    }
  }
  if (fd < 0) {
    const int error = errno;
    if (error == EACCES || error == EPERM) {
      // There but closed to this user, or the folder takes no new files.
      return Exists(lockPath) ? kDenied : kUnavailable;
    }
    if (error == EROFS || error == ELOOP || error == ENXIO || error == EISDIR) return kUnavailable;
    if (error == ENOENT && !create) return kUnavailable;
    return kFailed;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kUnavailable;
  }
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
    fd_ = fd;
    return kLocked;
  }
  const int error = errno;
  if (error == EAGAIN || error == EACCES) {
    ::close(fd);
    return kBusy;
  }
  // A file system without record locks: no one can hold one there, so there is none to wait for.
  fd_ = fd;
  return kLocked;
}

void FileLock::Unlock() {
  if (fd_ >= 0) ::close(fd_);  // closing the file releases its lock
  fd_ = -1;
}

}  // namespace files
