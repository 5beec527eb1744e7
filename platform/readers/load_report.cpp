// load_report.cpp -- one line on stderr for each data file that fails to load.
#include "platform/readers/load_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int ReportFailedLoad(int handle, const std::string& path, const char* kind) {
  if (handle != -1) return handle;
  struct stat st;
  std::string why;
  if (::stat(path.c_str(), &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (::access(path.c_str(), R_OK) != 0) {
    why = std::strerror(errno);
  } else {
    why = std::string("not a readable ") + kind;
  }
  std::fprintf(stderr, "tesvari: cannot load %s: %s\n", path.c_str(), why.c_str());
  return handle;
}
