// game_folder.cpp -- the working directory of the game and the installed data folder.
#include "platform/game_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// Picks the folder the game runs in and finds its data files. EnterGameFolder records the
// installed data folder here and may change the working directory; ResolveDataPath then tries a
// path as given before trying it under the recorded folder, so it relies on the earlier call.
std::string installedDataDir;
}

std::string EnterGameFolder(const std::string& installedData) {
  std::error_code ec;
  installedDataDir.clear();
  if (!installedData.empty()) {
    fs::path dir = installedData;
    // A relative folder counts from the running program's own folder, not from the working
    // directory. If the link cannot be read, no installed folder is recorded.
    if (dir.is_relative()) dir = fs::read_symlink("/proc/self/exe", ec).parent_path() / dir;
    if (!ec) installedDataDir = fs::weakly_canonical(dir, ec).string();
  }
  const fs::path here = fs::current_path(ec);
  if (fs::is_directory("dataQV", ec) || fs::exists("TimeRanking.tr", ec)) return here.string();
  if (installedDataDir.empty() || !fs::is_directory(fs::path(installedDataDir) / "dataQV", ec)) {
    return here.string();
  }

  fs::path own;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    own = fs::path(dataHome) / "tesvari";
  } else if (home != nullptr && home[0] == '/') {
    own = fs::path(home) / ".local" / "share" / "tesvari";
  } else {
    return here.string();
  }
  fs::create_directories(own, ec);
  // A failed chdir leaves the working directory as it was, so the returned folder is still the
  // current one.
  if (ec || ::chdir(own.c_str()) != 0) return here.string();
  return own.string();
}

std::string ResolveDataPath(const char* path) {
  std::error_code ec;
  // A file found as given wins over an installed one; a path found in neither place comes back
  // unchanged.
  if (installedDataDir.empty() || fs::exists(path, ec)) return path;
  const fs::path installed = fs::path(installedDataDir) / path;
  if (fs::exists(installed, ec)) return installed.string();
  return path;
}
