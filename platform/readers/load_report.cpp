// load_report.cpp -- one line on stderr for each data file that fails to load or loads in part.
#include "platform/readers/load_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Files a reader has already spoken of. Loading happens on the game's own thread only.
std::set<std::string>& Reported() {
  static std::set<std::string> paths;
  return paths;
}

std::string Why(const std::string& path, const char* kind) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return std::string("not a readable ") + kind;
}

}  // namespace

int ReportFailedLoad(int handle, const std::string& path, const char* kind) {
  if (handle != -1) return handle;
  if (Reported().erase(path) != 0) return handle;  // its reader said it already
  std::fprintf(stderr, "tesvari: cannot load %s: %s\n", path.c_str(), Why(path, kind).c_str());
  return handle;
}

void NoteReported(const std::string& path) { Reported().insert(path); }

void ReportPartLoad(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "tesvari: %s: %s\n", path.c_str(), what.c_str());
}

void ReportFailedTexture(const std::string& modelPath, const std::string& file) {
  if (Reported().erase(file) != 0) return;
  std::fprintf(stderr, "tesvari: cannot load %s, a texture of %s: %s\n", file.c_str(),
               modelPath.c_str(), Why(file, "PNG, BMP, JPEG or TGA image").c_str());
}
