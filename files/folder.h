// folder.h -- a folder opened once and worked in by the names inside it, never through a link:
// whatever a name in it is, nothing outside the folder is reached through it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace files {

class Folder {
 public:
  // One name in the folder, as lstat tells it (a link is not followed).
  struct Entry {
    std::string name;
    bool regular = false;  // a regular file; links, folders and FIFOs are not
    long long size = 0;
    long long modifiedNs = 0;  // last written, in nanoseconds since 1970
    unsigned long long inode = 0;
  };

  Folder() = default;
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Opens the folder at path; a link or anything but a folder in its place is not opened. With
  // create, a missing folder is made. Made in a folder that others may write to (a shared
  // folder), it gets that folder's permission bits and is sticky: every user who may write
  // there may keep files in it, and removes only their own. Needs only search permission, so a
  // folder that may be written but not listed still opens. With ownLink, a link at path that
  // this user owns is followed (the player's own data folder kept elsewhere).
  bool Open(const std::string& path, bool create, bool ownLink = false);
  bool open() const { return fd_ >= 0; }

  // Its entries (no "." or ".."); empty when it cannot be listed.
  std::vector<Entry> List() const;

  // Reads up to `size` bytes from the start of the regular file `name` (never a link, never
  // waiting on a FIFO). Returns the bytes read, or -1.
  long ReadStart(const std::string& name, void* data, size_t size) const;
  // Reads the whole regular file `name` of at most maxBytes. False when it is not there, not a
  // regular file or larger.
  bool ReadWhole(const std::string& name, std::string& bytes, size_t maxBytes) const;

  // Stores the bytes as the whole file `name`: written as a new file in this folder, then
  // renamed over the old one, so that a reader sees the old content or the new.
  bool Store(const std::string& name, const void* data, size_t size) const;
  bool Remove(const std::string& name) const;

 private:
  int fd_ = -1;  // opened for working in it only (O_PATH), which needs no read permission
};

}  // namespace files
