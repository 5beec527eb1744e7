// folder.cpp -- a folder worked in through its descriptor, never through a link.
#include "files/folder.h"

#include "files/files.h"
#include "files/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <random>

namespace files {

namespace {

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// "<name>.tesvari-" and six letters or digits, the one pattern of the game's temporaries (see
// IsTemporaryName), so that a killed store's temporary is never taken for a name someone chose.
std::string TemporaryName(const std::string& name, std::mt19937& random) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out = name + kTemporaryMark;
  for (int i = 0; i < 6; ++i) out.push_back(kChars[random() % (sizeof kChars - 1)]);
  return out;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A new folder takes the bits of the folder it is made in when others may write there.
void ShareLikeParent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  struct stat st;
  if (::stat(parent.c_str(), &st) != 0 || (st.st_mode & 0022) == 0) return;
  // Opened without following a link: the folder just made, not what may have taken its name.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | kOpenFlags);
  if (fd < 0) return;
  struct stat made;
  if (::fstat(fd, &made) == 0 && made.st_uid == ::geteuid()) {
    // The set-group-ID bit too: a group folder's files keep the group whoever makes them.
    ::fchmod(fd, (st.st_mode & (0777 | S_ISGID)) | S_ISVTX);
  }
  ::close(fd);
}

}  // namespace

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

bool Folder::Open(const std::string& path, bool create, bool ownLink) {
  if (fd_ >= 0) ::close(fd_);
  struct stat link;
  // The player's own link to a folder elsewhere is the player's choice; anyone else's is not.
  const bool follow =
      ownLink && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      link.st_uid == ::geteuid();
  fd_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | (follow ? 0 : O_NOFOLLOW) | O_CLOEXEC);
  if (fd_ < 0 && errno == ENOENT && create && ::mkdir(path.c_str(), 0777) == 0) {
    ShareLikeParent(path);
    fd_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  struct stat st;
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISDIR(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
  }
  return fd_ >= 0;
}

std::vector<Folder::Entry> Folder::List() const {
  std::vector<Entry> entries;
  if (fd_ < 0) return entries;
  const int listFd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return entries;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return entries;
  }
  while (const dirent* d = ::readdir(dir)) {
    Entry e;
    e.name = d->d_name;
    if (e.name == "." || e.name == "..") continue;
    struct stat st;
    if (::fstatat(fd_, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      e.regular = S_ISREG(st.st_mode);
      e.size = st.st_size;
      e.modifiedNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
      e.inode = st.st_ino;
    }
    entries.push_back(std::move(e));
  }
  ::closedir(dir);
  return entries;
}

long Folder::ReadStart(const std::string& name, void* data, size_t size) const {
  if (fd_ < 0) return -1;
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return ReadAndClose(fd, data, size);
}

bool Folder::ReadWhole(const std::string& name, std::string& bytes, size_t maxBytes) const {
  bytes.assign(maxBytes + 1, '\0');
  const long got = ReadStart(name, bytes.data(), bytes.size());
  if (got < 0 || static_cast<size_t>(got) > maxBytes) {
    bytes.clear();
    return false;
  }
  bytes.resize(static_cast<size_t>(got));
  return true;
}

bool Folder::Store(const std::string& name, const void* data, size_t size) const {
  if (fd_ < 0) return false;
  // Seeded once a thread; a name that is taken already is simply tried again.
  thread_local std::mt19937 random = [] {
    std::mt19937 r(static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr)));
    try {
      std::random_device device;
      r.seed(device() ^ static_cast<unsigned>(::getpid()));
    } catch (...) {
      // No source of randomness: the process and the clock still differ.
    }
    return r;
  }();
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string temp = TemporaryName(name, random);
    const int fd = ::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // Readable by whoever may read a shared folder, whatever this user's umask; written by this
    // user alone. A file system without permissions keeps what it has.
    struct stat folder;
    if (::fstat(fd_, &folder) == 0 && (folder.st_mode & 0022) != 0) {
      ::fchmod(fd, 0600 | (folder.st_mode & 0044));
    }
    bool ok = WriteAll(fd, data, size);
    ok = (::close(fd) == 0) && ok;
    if (ok && ::renameat(fd_, temp.c_str(), fd_, name.c_str()) == 0) return true;
    ::unlinkat(fd_, temp.c_str(), 0);
    return false;
  }
  return false;
}

bool Folder::Remove(const std::string& name) const {
  return fd_ >= 0 && ::unlinkat(fd_, name.c_str(), 0) == 0;
}

}  // namespace files
