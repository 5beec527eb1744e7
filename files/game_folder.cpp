// game_folder.cpp -- the working directory of the game and the installed data folder.
#include "files/game_folder.h"

#include <cstdlib>

#include "files/files.h"
#include "files/paths.h"

namespace {
std::string installedDataDir;
}

std::string EnterGameFolder(const std::string& installedData) {
  installedDataDir.clear();
  if (!installedData.empty()) {
    std::string dir = installedData;
    if (dir[0] != '/') dir = files::ProgramFolder() + "/" + dir;
    installedDataDir = files::Canonical(dir);
  }
  const std::string here = files::CurrentFolder();
  if (files::IsFolder("dataQV") || files::Exists("TimeRanking.tr")) return here;
  if (installedDataDir.empty() || !files::IsFolder(installedDataDir + "/dataQV")) return here;

  const std::string own = PlayerDataFolder();
  if (own.empty() || !files::MakeFolders(own) || !files::EnterFolder(own)) return here;
  return own;
}

std::string PlayerDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/tesvari";
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/tesvari";
  return "";
}

std::string ResolveDataPath(const char* path) {
  // Only a regular file is handed to a loader: a FIFO would block it, a device feed it forever.
  if (files::IsRegularFile(path)) return path;
  if (!installedDataDir.empty() && !files::Exists(path)) {
    const std::string installed = installedDataDir + "/" + path;
    if (files::IsRegularFile(installed)) return installed;
  }
  return "";
}
