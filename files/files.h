// files.h -- reading and storing the game's own files (the ranking, the ball layout, the
// journals and settings), through plain POSIX calls. Paths and links are in paths.h, the lock in
// file_lock.h, the clock in clock.h, who and where the game runs in identity.h.
//
// Only regular files are read or written: a FIFO, a device or a folder in a file's place is
// never opened in a way that could block, and counts as missing (reading) or not writable
// (writing). A write lands in the file the player means and never leaves a half-written file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace files {

// Reads up to `size` bytes from the start of a regular file (links followed). Returns the
// number of bytes read, or -1 when the path is missing, not a regular file, or unreadable.
long ReadStart(const std::string& path, void* data, size_t size);
// The same from an open descriptor, which it closes.
long ReadAndClose(int fd, void* data, size_t size);

// Reads a whole regular file of at most maxBytes. False when missing, not regular or larger.
bool ReadWhole(const std::string& path, std::string& bytes, size_t maxBytes);

bool IsRegularFile(const std::string& path);  // links followed
bool IsFolder(const std::string& path);       // links followed
bool Exists(const std::string& path);         // anything at all, a dangling link included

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

bool RemoveFile(const std::string& path);  // true when it was removed

// The permission bits of a file (links followed), or `otherwise` when it is not there.
mode_t PermissionsOf(const std::string& path, mode_t otherwise);
// Whether a regular file that is there may not be written to by this user (its mode, or a
// read-only file system), or whether something else (a folder, a FIFO) takes its name: no store
// can ever go there. False when nothing is there or it cannot be told (a share gone away).
bool RefusesWrites(const std::string& path);

}  // namespace files
