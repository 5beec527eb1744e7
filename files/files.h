// files.h -- every file and folder the game itself touches (the ranking, its lock, the ball
// layout, the data and save folders), through plain POSIX calls.
//
// Only regular files are read or written: a FIFO, a device or a folder in a file's place is
// never opened in a way that could block, and counts as missing (reading) or not writable
// (writing). A write lands in the file the player means and never leaves a half-written file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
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
// relative to the folder of its link), as far as the kernel would let this user's own open
// follow them. A name that is no link is returned as it is. Sets *dangling when a link leads
// to nothing, as a link into a share that is not mounted, and *foreign (when given) when a link
// lies in a sticky folder that anyone may write and neither this user nor the folder's owner
// owns it: the kernel's protected-symlinks rule, which a game that follows links by hand must
// keep, or another user's link would aim the game's writes at this user's files.
std::string FollowLinks(const std::string& path, bool* dangling, bool* foreign = nullptr);

// Stores `size` bytes as the whole file at path (no link followed: a link in its place is
// replaced, its target left alone). A new file is written beside the old one and renamed over
// it, with the old file's mode, owner and group; a file that is new takes the mode of a shared
// folder (see NewFileModeIn). A file system without permissions (FAT through FUSE) stores all
// the same. Where the new file could not keep the owner and group, the folder takes no new
// files, the new file finds no room (a full disk) or the rename is refused (a sticky folder),
// the old regular file is overwritten in place through `inPlace` (none given: not at all). A
// name that is there but is not a regular file, or may not be written, is left alone.
// Temporaries of killed stores (the exact pattern of TemporaryName, older than kStaleSeconds)
// are removed. Returns whether the bytes were stored; on failure *error (when given) tells why.
using InPlaceWriter = std::function<bool(const std::string& path, const void* data, size_t size)>;
bool StoreFile(const std::string& path, const void* data, size_t size,
               const InPlaceWriter& inPlace = nullptr, int* error = nullptr);

// The temporaries a store writes beside `name`: "<name>.tesvari-" and six letters or digits.
// Only names of exactly that pattern are ever removed as temporaries.
bool IsTemporaryName(const std::string& candidate, const std::string& name);
constexpr char kTemporaryMark[] = ".tesvari-";

// The permission bits of a file made in `folder`: where others may write the folder (a group
// folder, a sticky shared folder), its read and write bits, so that every user who may write
// there may write the ranking and read the journals, whatever this user's umask; elsewhere what
// the umask leaves of 0666.
mode_t NewFileModeIn(const std::string& folder);

// Overwrites the first `size` bytes of an existing regular file (not a link) in place and cuts
// off whatever lies beyond them; never empties the file on the way. A kill part-way leaves the
// old bytes and the new mixed, so a note may go first: written after the `size` bytes (where
// readers of the first `size` bytes never look), then the bytes over the old ones, then the
// file cut back to `size`. Where the note finds no room, nothing is written over the old bytes.
bool OverwriteInPlace(const std::string& path, const void* data, size_t size,
                      const void* note = nullptr, size_t noteSize = 0);

// The steps of a store at which a test program may stop the game, as a kill would: the new
// file written beside the old one and not yet renamed over it, just renamed, and the bytes about
// to be written over the old file in place. Only the ranking tests' storing tool sets a hook,
// before its first store; the game never does, and then a store only tests for none.
enum class StoreStep { kBeforeRename, kAfterRename, kInPlaceWrite };
// At kInPlaceWrite the hook also gets the open file and the bytes that go at its start.
using StoreHook = void (*)(StoreStep step, int fd, const void* data, size_t size);
void SetStoreHook(StoreHook hook);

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
std::string BaseName(const std::string& path);

// A clock for bounded waits, and a pause.
long MonotonicMs();
void SleepMs(int ms);

// Whether the folder lies on a disk of this machine (ext4, XFS, btrfs, tmpfs, ...) rather than a
// network share or a FUSE file system. False when it cannot be told.
bool OnLocalDisk(const std::string& folder);

// The permission bits of a file (links followed), or `otherwise` when it is not there.
mode_t PermissionsOf(const std::string& path, mode_t otherwise);
// Whether a regular file that is there may not be written to by this user (its mode, or a
// read-only file system), or whether something else (a folder, a FIFO) takes its name: no store
// can ever go there. False when nothing is there or it cannot be told (a share gone away).
bool RefusesWrites(const std::string& path);
// The path from the root, made from the working directory without asking the file system
// about the name itself (a share that does not answer is not touched).
std::string AbsolutePath(const std::string& path);

// The machine's name, and the name of the user running the game.
std::string HostName();
std::string UserName();

}  // namespace files
