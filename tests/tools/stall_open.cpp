// stall_open.cpp -- a library preloaded into the game (LD_PRELOAD) that makes every open of the
// ranking's files wait, as on a share whose server has stopped: each open of a path whose last
// part starts with "TimeRanking.tr" (the ranking, its lock, its journal folder) waits
//   while the file named by TESVARI_STALL_GATE is there, and
//   TESVARI_STALL_MS milliseconds,
// then goes on as usual. A rename onto such a path (a store's last step) waits
// TESVARI_STALL_RENAME_MS milliseconds: a store slowed in its write. Nothing else is touched.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool IsRankingPath(const char* path) {
  if (path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  return std::strncmp(name, "TimeRanking.tr", 14) == 0;
}

void Hold(const char* path) {
  if (!IsRankingPath(path)) return;
  if (const char* gate = std::getenv("TESVARI_STALL_GATE")) {
    while (::access(gate, F_OK) == 0) ::usleep(10 * 1000);
  }
  if (const char* ms = std::getenv("TESVARI_STALL_MS")) ::usleep(std::atoi(ms) * 1000u);
}

void HoldRename(const char* to) {
  if (!IsRankingPath(to)) return;
  if (const char* ms = std::getenv("TESVARI_STALL_RENAME_MS")) ::usleep(std::atoi(ms) * 1000u);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  Hold(path);
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  Hold(path);
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  Hold(path);
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  Hold(path);
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
  return real(dir, path, flags, mode);
}

// What fortified builds call instead of open.
int __open_2(const char* path, int flags) {
  Hold(path);
  static auto real = Next<int (*)(const char*, int)>("__open_2");
  return real(path, flags);
}

int __open64_2(const char* path, int flags) {
  Hold(path);
  static auto real = Next<int (*)(const char*, int)>("__open64_2");
  return real(path, flags);
}

int __openat_2(int dir, const char* path, int flags) {
  Hold(path);
  static auto real = Next<int (*)(int, const char*, int)>("__openat_2");
  return real(dir, path, flags);
}

int __openat64_2(int dir, const char* path, int flags) {
  Hold(path);
  static auto real = Next<int (*)(int, const char*, int)>("__openat64_2");
  return real(dir, path, flags);
}

int rename(const char* from, const char* to) {
  HoldRename(to);
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  HoldRename(to);
  static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  return real(fromDir, from, toDir, to);
}

}  // extern "C"
