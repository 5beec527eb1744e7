// paths.cpp -- names of files and folders, links followed as the kernel would, local disks.
#include "files/paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "files/files.h"

namespace files {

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


std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}


std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return CurrentFolder() + "/" + path;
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

}  // namespace files
