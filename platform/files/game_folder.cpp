// game_folder.cpp -- the working directory of the game and the installed data folder.
#include "platform/files/game_folder.h"

#include <cstdlib>

#include "platform/files/files.h"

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

  std::string own;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    own = std::string(dataHome) + "/tesvari";
  } else if (home != nullptr && home[0] == '/') {
    own = std::string(home) + "/.local/share/tesvari";
  } else {
    return here;
  }
  if (!files::MakeFolders(own) || !files::EnterFolder(own)) return here;
  return own;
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
