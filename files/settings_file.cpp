// settings_file.cpp -- the player's kept settings: reading with every value checked, storing
// atomically.
#include "files/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "files/files.h"
#include "files/paths.h"

namespace {

// Spaces inside the text stay: " a b \r" gives "a b". Trimming \r lets a file with CRLF line ends
// read like any other.
std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(" \t\r");
  // last is a real position here: the first search has already found a character to keep.
  return s.substr(first, last - first + 1);
}

// Exact, lower-case words only; on any other value `on` keeps what it held.
bool ParseSwitch(const std::string& value, bool& on) {
  if (value != "on" && value != "off") return false;
  on = value == "on";
  return true;
}

// "WIDTHxHEIGHT" in plain digits, each side within the bounds.
bool ParseSide(const std::string& digits, int& side) {
  // At most five digits, so atoi below gets no more than 99999 and cannot overflow an int.
  if (digits.empty() || digits.size() > 5) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  // Written before the bounds are checked, so a refused side may still change the caller's
  // variable; ParseSettings hands in a scratch copy for that reason.
  side = std::atoi(digits.c_str());
  return side >= kMinWindowSide && side <= kMaxWindowSide;
}

// Splits at the first x: "1280x768" gives 1280 and 768, while "1x2x3" fails because "2x3" is not
// all digits.
bool ParseSize(const std::string& value, int& width, int& height) {
  const size_t x = value.find('x');
  return x != std::string::npos && ParseSide(value.substr(0, x), width) &&
         ParseSide(value.substr(x + 1), height);
}

// write may take only part of the text, so the loop goes on from `done` until all of it is out.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal that came before anything was written is no failure; the same piece is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void SayNotStored(const std::string& path, const char* why) {
  std::fprintf(stderr, "tesvari: could not keep the settings in %s: %s\n", path.c_str(), why);
}

}  // namespace

std::string SettingsPath() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (configHome != nullptr && configHome[0] == '/') {
    return std::string(configHome) + "/tesvari/settings";
  }
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/tesvari/settings";
  return "";
}

std::string FormatSettings(const KeptSettings& s) {
  std::string text = "# Tesvari settings, kept from one run to the next\n";
  text += std::string("music=") + (s.musicOn ? "on" : "off") + "\n";
  text += std::string("fullscreen=") + (s.fullScreen ? "on" : "off") + "\n";
  // The 0 x 0 default gets no line, since ParseSettings would refuse "window=0x0" as below
  // kMinWindowSide.
  if (s.windowWidth != 0) {
    text += "window=" + std::to_string(s.windowWidth) + "x" + std::to_string(s.windowHeight) + "\n";
  }
  return text;
}

bool ParseSettings(const std::string& text, KeptSettings& settings, std::string& why) {
  // Values gather here and reach the caller only once every line has passed. A key the file leaves
  // out gets its default, and a repeated key takes its last value.
  KeptSettings read;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.find('\0') != std::string::npos) {
      why = where + "not text";
      return false;
    }
    const std::string content = Trimmed(line);
    if (content.empty() || content[0] == '#') continue;
    const size_t equals = content.find('=');
    if (equals == std::string::npos) {
      why = where + "expected key=value";
      return false;
    }
    const std::string key = Trimmed(content.substr(0, equals));
    const std::string value = Trimmed(content.substr(equals + 1));
    // Stays true for a key that matches none of the branches, which is how unknown keys are passed
    // over.
    bool ok = true;
    if (key == "music") {
      ok = ParseSwitch(value, read.musicOn);
    } else if (key == "fullscreen") {
      ok = ParseSwitch(value, read.fullScreen);
    } else if (key == "window") {
      ok = ParseSize(value, read.windowWidth, read.windowHeight);
    }
    if (!ok) {
      why = where + "\"" + value + "\" is no value for " + key;
      return false;
    }
  }
  settings = read;
  return true;
}

KeptSettings ReadSettings(const std::string& path) {
  KeptSettings settings;
  if (path.empty() || !files::Exists(path)) return settings;
  std::string text;
  std::string why;
  if (!files::ReadWhole(path, text, kMaxSettingsBytes)) {
    why = "not a readable file of at most " + std::to_string(kMaxSettingsBytes) + " bytes";
  } else if (ParseSettings(text, settings, why)) {
    return settings;
  }
  std::fprintf(stderr, "tesvari: the settings in %s are damaged (%s); starting from the defaults\n",
               path.c_str(), why.c_str());
  return KeptSettings();
}

bool StoreSettings(const std::string& path, const KeptSettings& settings) {
  if (path.empty()) return false;
  // A settings file that is a link (dotfiles kept elsewhere) stays one: its target is replaced.
  bool dangling = false;
  // A link whose target is missing still yields that target's path, so the file is then created
  // there.
  const std::string target = files::FollowLinks(path, &dangling);
  const std::string folder = files::ParentFolder(target);
  if (!files::MakeFolders(folder)) {
    SayNotStored(path, "its folder cannot be made");
    return false;
  }
  files::RemoveStaleTemporaries(target);  // left by a game killed while storing
  // In the target's own folder, because rename cannot cross file systems. mkstemp replaces the X's
  // in place, leaving in temp the name that rename and unlink need.
  std::string temp = target + files::kTemporaryMark + "XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    SayNotStored(path, std::strerror(errno));
    return false;
  }
  const std::string text = FormatSettings(settings);
  // umask can only be read by setting it, so it is put back at once.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  // mkstemp makes the file 0600; this gives it the mode of an ordinary new file, 0644 under a
  // umask of 022. The fsync must come before the rename, or a power loss could leave the new name
  // on unwritten content.
  bool ok = ::fchmod(fd, 0666 & ~umask) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  // Saved now, as the close and unlink below may change errno.
  int error = errno;
  // Some file systems report a failed write only at close; an earlier error keeps precedence.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    SayNotStored(path, std::strerror(error));
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing here does not fail the store: the new file is already in place under its name.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}
