// files.cpp -- reading and storing the game's own files: only regular files, a new file renamed
// over the old one (or the bytes written in place), temporaries of killed stores cleared.
#include "files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "files/paths.h"

namespace files {

namespace {

// Opens a regular file without ever blocking in open (a FIFO would wait for a writer), then
// makes reads and writes blocking again. -1 for anything that is not a regular file.
int OpenRegular(const std::string& path, int flags, struct stat* st = nullptr) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat own;
  if (st == nullptr) st = &own;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool WriteAllAt(int fd, const void* data, size_t size, off_t offset, bool positioned) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = positioned ? ::pwrite(fd, p, size, offset) : ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

mode_t UmaskFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A file system that keeps no permissions (FAT through FUSE) answers fchmod so.
bool NoPermissionsHere(int error) {
  return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

// The names in a folder (no "." or ".."); empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

StoreHook storeHook = nullptr;

void AtStep(StoreStep step, int fd = -1, const void* data = nullptr, size_t size = 0) {
  if (storeHook != nullptr) storeHook(step, fd, data, size);
}

}  // namespace

void SetStoreHook(StoreHook hook) { storeHook = hook; }

long ReadStart(const std::string& path, void* data, size_t size) {
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return -1;
  return ReadAndClose(fd, data, size);
}

long ReadAndClose(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return static_cast<long>(got);
}

bool ReadWhole(const std::string& path, std::string& bytes, size_t maxBytes) {
  struct stat st;
  const int fd = OpenRegular(path, O_RDONLY, &st);
  if (fd < 0) return false;
  bytes.clear();
  bool ok = static_cast<unsigned long long>(st.st_size) <= maxBytes;
  char buffer[4096];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
    ok = bytes.size() <= maxBytes;
  }
  ::close(fd);
  return ok;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsTemporaryName(const std::string& candidate, const std::string& name) {
  const std::string head = name + kTemporaryMark;
  if (candidate.size() != head.size() + 6 || candidate.compare(0, head.size(), head) != 0) {
    return false;
  }
  for (size_t i = head.size(); i < candidate.size(); ++i) {
    const char c = candidate[i];
    if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

mode_t NewFileModeIn(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || (st.st_mode & 0022) == 0) return UmaskFileMode();
  return 0600 | (st.st_mode & 0066);
}

bool OverwriteInPlace(const std::string& path, const void* data, size_t size, const void* note,
                      size_t noteSize) {
  struct stat st;
  const int fd = OpenRegular(path, O_WRONLY | O_NOFOLLOW, &st);
  if (fd < 0) return false;
  // The note goes after the bytes first; where it finds no room, nothing is written over them.
  if (note != nullptr && !WriteAllAt(fd, note, noteSize, static_cast<off_t>(size), true)) {
    if (::ftruncate(fd, std::max<off_t>(st.st_size, static_cast<off_t>(size))) != 0) {
      // Left longer: the bytes after the table are no table's, and the next store cuts them.
    }
    ::close(fd);
    return false;
  }
  AtStep(StoreStep::kInPlaceWrite, fd, data, size);
  bool ok = WriteAllAt(fd, data, size, 0, true);
  if (ok && (note != nullptr || st.st_size > static_cast<off_t>(size))) {
    ok = ::ftruncate(fd, size) == 0;
  }
  return (::close(fd) == 0) && ok;
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = ParentFolder(path);
  const std::string base = BaseName(path);
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  for (const std::string& name : FolderEntries(folder)) {
    if (!IsTemporaryName(name, base)) continue;
    const std::string temp = folder + "/" + name;
    struct stat st;
    if (::lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now.tv_sec - st.st_mtim.tv_sec > kStaleSeconds) ::unlink(temp.c_str());
  }
}

bool StoreFile(const std::string& path, const void* data, size_t size,
               const InPlaceWriter& inPlace, int* error) {
  int unused;
  if (error == nullptr) error = &unused;
  *error = 0;
  struct stat st;
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  const bool isLink = exists && S_ISLNK(st.st_mode);
  const bool isFile = exists && S_ISREG(st.st_mode);
  // A read-only file, a folder or a FIFO in its place stays as it is.
  if (exists && !isLink && (!isFile || ::access(path.c_str(), W_OK) != 0)) {
    *error = isFile ? EACCES : EISDIR;
    return false;
  }
  RemoveStaleTemporaries(path);
  auto writeInPlace = [&] { return isFile && inPlace != nullptr && inPlace(path, data, size); };

  std::string temp = path + kTemporaryMark + "XXXXXX";
  const int fd = ::mkstemp(temp.data());
  // A folder that takes no new files may still hold a file that anyone may write.
  if (fd < 0) {
    *error = errno;
    return writeInPlace();
  }
  if (isFile) {
    struct stat made;
    const bool sameOwner =
        ::fstat(fd, &made) == 0 && made.st_uid == st.st_uid && made.st_gid == st.st_gid;
    if (!sameOwner && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Replacing would hand a shared file to this user: write into the old one instead.
      ::close(fd);
      ::unlink(temp.c_str());
      *error = EPERM;
      return writeInPlace();
    }
  }
  // No fsync: the rename alone makes a killed game leave the old file or the new one, and a
  // flush to a network share could stall the frame.
  const mode_t mode = isFile ? (st.st_mode & 07777) : NewFileModeIn(ParentFolder(path));
  bool ok = ::fchmod(fd, mode) == 0 || NoPermissionsHere(errno);
  if (!ok) *error = errno;
  if (ok && !WriteAllAt(fd, data, size, 0, false)) {
    ok = false;
    *error = errno != 0 ? errno : EIO;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    *error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    // A full disk: the new file found no room, but the old one has its blocks already. Any
    // other failure (a file size limit, an I/O error) leaves the old file whole.
    return (*error == ENOSPC || *error == EDQUOT) && writeInPlace();
  }
  AtStep(StoreStep::kBeforeRename);
  if (::rename(temp.c_str(), path.c_str()) == 0) {
    AtStep(StoreStep::kAfterRename);
    return true;
  }
  *error = errno;
  ::unlink(temp.c_str());
  // A sticky folder refuses to replace another user's file.
  return writeInPlace();
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

mode_t PermissionsOf(const std::string& path, mode_t otherwise) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : otherwise;
}

bool RefusesWrites(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

}  // namespace files
