// paths.h -- names of files and folders: where the game is, where a name leads through its
// links, whether a folder lies on this machine's disk; plain POSIX calls.
#pragma once

#include <string>

namespace files {

std::string CurrentFolder();
bool EnterFolder(const std::string& path);
bool MakeFolders(const std::string& path);  // with its parents; true when it is there after
// Makes one folder (mode 0777 less the umask), asking the file system even where a network
// share's cache says it is there already. True when it is there after.
bool MakeFolder(const std::string& path);
std::string ProgramFolder();                 // the folder of the running program
std::string Canonical(const std::string& path);  // absolute, links and ".." resolved if it exists
std::string ParentFolder(const std::string& path);  // "." for a bare name
// The path from the root, made from the working directory without asking the file system
// about the name itself (a share that does not answer is not touched).
std::string AbsolutePath(const std::string& path);

// Where a name leads once its symbolic links are followed (chains of links included, each
// relative to the folder of its link), as far as the kernel would let this user's own open
// follow them. A name that is no link is returned as it is. Sets *dangling when a link leads
// to nothing, as a link into a share that is not mounted, and *foreign (when given) when a link
// lies in a sticky folder that anyone may write and neither this user nor the folder's owner
// owns it: the kernel's protected-symlinks rule, which a game that follows links by hand must
// keep, or another user's link would aim the game's writes at this user's files.
std::string FollowLinks(const std::string& path, bool* dangling, bool* foreign = nullptr);

// Whether the folder lies on a disk of this machine (ext4, XFS, btrfs, tmpfs, ...) rather than a
// network share or a FUSE file system. False when it cannot be told.
bool OnLocalDisk(const std::string& folder);

}  // namespace files
