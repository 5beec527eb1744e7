// files.cpp -- the game's files and folders through plain POSIX calls.
#include "files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>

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

StoreHook storeHook = nullptr;

void AtStep(StoreStep step, int fd = -1, const void* data = nullptr, size_t size = 0) {
  if (storeHook != nullptr) storeHook(step, fd, data, size);
}

}  // namespace

void SetStoreHook(StoreHook hook) { storeHook = hook; }

long ReadStart(const std::string& path, void* data, size_t size) {
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return -1;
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

std::string FollowLinks(const std::string& path, bool* dangling, bool* foreign) {
  *dangling = false;
  if (foreign != nullptr) *foreign = false;
  std::string p = path;
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) {
      *dangling = hops > 0;
      return p;
    }
    if (!S_ISLNK(st.st_mode)) return p;
    struct stat folder;
    if (::stat(ParentFolder(p).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
        (folder.st_mode & S_IWOTH) && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) {
      if (foreign != nullptr) *foreign = true;
      *dangling = true;  // never followed: as good as leading nowhere
      return p;
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    target[n] = '\0';
    p = target[0] == '/' ? std::string(target) : ParentFolder(p) + "/" + target;
  }
  *dangling = true;  // a loop of links, or one that cannot be read
  return p;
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

// ---- Folders --------------------------------------------------------------------------------

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
}

bool EnterFolder(const std::string& path) { return ::chdir(path.c_str()) == 0; }

bool MakeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return IsFolder(path);
}

bool MakeFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  buffer[n] = '\0';
  return ParentFolder(buffer);
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const std::string out = std::filesystem::weakly_canonical(path, ec).string();
  return ec ? path : out;
}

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

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

long MonotonicMs() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000L + now.tv_nsec / 1000000L;
}

void SleepMs(int ms) {
  const struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  ::nanosleep(&pause, nullptr);
}

bool OnLocalDisk(const std::string& folder) {
  struct statfs fs;
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  // The file systems of a machine's own disks and memory; shares (NFS, SMB, FUSE such as
  // sshfs, 9p, Ceph, AFS) are not among them.
  static const unsigned long kLocal[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // XFS
      0x9123683E,  // btrfs
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0xF2F52010,  // F2FS
      0x794C7630,  // overlayfs
      0x2FC12FC1,  // ZFS
      0xCA451A4E,  // bcachefs
      0x3153464A,  // JFS
      0x52654973,  // ReiserFS
      0x4D44,      // FAT
      0x2011BAB0,  // exFAT
      0x7366746E,  // NTFS
  };
  const unsigned long type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
  for (unsigned long local : kLocal) {
    if (type == local) return true;
  }
  return false;
}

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

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return CurrentFolder() + "/" + path;
}

std::string HostName() {
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return "host";
  return buffer;
}

std::string UserName() {
  if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
  return std::to_string(::geteuid());
}

}  // namespace files
