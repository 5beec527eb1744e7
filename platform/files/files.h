// files.h -- every file and folder the game itself touches (the ranking, its lock, the ball
// layout, the data and save folders), through plain POSIX calls.
//
// Only regular files are read or written: a FIFO, a device or a folder in a file's place is
// never opened in a way that could block, and counts as missing (reading) or not writable
// (writing). A write lands in the file the player means and never leaves a half-written file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace files {

// Reads up to `size` bytes from the start of a regular file (links followed). Returns the
// number of bytes read, or -1 when the path is missing, not a regular file, or unreadable.
long ReadStart(const std::string& path, void* data, size_t size);

// Reads a whole regular file of at most maxBytes. False when missing, not regular or larger.
bool ReadWhole(const std::string& path, std::string& bytes, size_t maxBytes);

bool IsRegularFile(const std::string& path);  // links followed
bool IsFolder(const std::string& path);       // links followed
bool Exists(const std::string& path);         // anything at all, a dangling link included

// Where a name leads once its symbolic links are followed (chains of links included, each
// relative to the folder of its link). A name that is no link is returned as it is. Sets
// *dangling when a link leads to nothing, as a link into a share that is not mounted.
std::string FollowLinks(const std::string& path, bool* dangling);

// Stores `size` bytes as the whole file at path (no link followed: a link in its place is
// replaced, its target left alone). A new file is written beside the old one and renamed over
// it, with the old file's mode, owner and group. Where the new file could not keep the owner
// and group, the folder takes no new files or the rename is refused (a sticky folder), the old
// regular file is overwritten in place, never cut to zero first. A name that is there but is
// not a regular file, or may not be written, is left alone. "<name>.XXXXXX" temporaries of
// killed stores (older than kStaleSeconds) are removed. Returns whether the bytes were stored.
bool StoreFile(const std::string& path, const void* data, size_t size);

// Overwrites the first `size` bytes of an existing regular file (not a link) in place and cuts
// off whatever lies beyond them; never empties the file on the way.
bool OverwriteInPlace(const std::string& path, const void* data, size_t size);

constexpr int kStaleSeconds = 10;  // a store takes milliseconds; an older temporary is dead
void RemoveStaleTemporaries(const std::string& path);

// An advisory write lock on a file, taken without ever waiting unboundedly. The lock belongs to
// the open file, not to the process, so reading or closing the locked file elsewhere in the
// game does not drop it. Record locks also reach the server on network shares that pass them.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Unlock(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum Result { kLocked, kBusy, kUnavailable };
  // One try, never waiting: the lock file is opened (created when missing and create is set; a
  // link or a non-regular file there is not used) and locked if no one else holds it.
  Result TryLock(const std::string& lockPath, bool create = true);
  void Unlock();
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// ---- Folders --------------------------------------------------------------------------------

std::string CurrentFolder();
bool EnterFolder(const std::string& path);
bool MakeFolders(const std::string& path);  // with its parents; true when it is there after
// Makes one folder (mode 0777 less the umask), asking the file system even where a network
// share's cache says it is there already. True when it is there after.
bool MakeFolder(const std::string& path);
std::string ProgramFolder();                 // the folder of the running program
std::string Canonical(const std::string& path);  // absolute, links and ".." resolved if it exists
// The names in a folder (no "." or ".."); empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& path);
std::string ParentFolder(const std::string& path);  // "." for a bare name
bool RemoveFile(const std::string& path);
// Seconds since a regular file (not a link) was last written; -1 when there is none.
long SecondsSinceWritten(const std::string& path);
std::string BaseName(const std::string& path);

// ---- Append-only files ----------------------------------------------------------------------

// Appends the bytes to a regular file of this user (created with mode 0644 when missing) in
// one write. Refuses a link or anything not regular. Returns whether all bytes were written.
bool AppendToFile(const std::string& path, const void* data, size_t size);

// A clock for bounded waits, and a pause.
long MonotonicMs();
void SleepMs(int ms);

// The machine's name, and the name of the user running the game.
std::string HostName();
std::string UserName();

}  // namespace files
