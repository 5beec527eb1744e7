// libFuzzer target for the journals: any files in the folder "TimeRanking.tr.d" beside any
// ranking file go through a game's read of the ranking and its store of a finished race's
// time. Whatever they hold, the table keeps its order, takes in only times a race can give, the
// game's own time ends up in the file (or no longer places there) and nothing is written
// outside the folder.
//
// Input: bytes 0..1 the race time in hundredths, byte 2 the player's code, then records of
// [kind][length, 2 bytes][bytes]: kind 0 is the ranking file, others a file in the journal
// folder under a name the kind chooses (journals, hidden ones, temporaries, other names), or a
// link, a FIFO or a folder in a journal's name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "ranking/ranking.h"
#include "ranking/ranking_file.h"
#include "ranking/ranking_journal.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "journals_fuzz: %s\n", what);
  std::abort();
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  // Never waiting on a FIFO that an earlier record made under the same name.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return;
  if (size > 0 && ::write(fd, data, size) < 0) {
    // A short file is as good an input as any.
  }
  ::close(fd);
}

const char* const kNames[] = {"a-host-user-0000000000000001.tj", "b.tj", "zz.tj", ".hidden.tj",
                              "b.tj.Ab12Cd", "notes.txt", "TimeRanking.tr", "c.TJ"};

std::string& WorkFolder() {
  static std::string folder;
  return folder;
}

bool Ordered(const TimeRanking& r) {
  for (int i = 1; i < kRankPlaces; ++i) {
    if (!(r.rankTime[i - 1] <= r.rankTime[i])) return false;
  }
  return true;
}

// Every entry of `table` that is not in `file` as often is a time a race can give.
void CheckAdded(const TimeRanking& file, const TimeRanking& table, double own, int32_t code) {
  for (int i = 0; i < kRankPlaces; ++i) {
    const double t = table.rankTime[i];
    const int32_t c = table.rankCode[i];
    if (t == kEmptyTime || CountInTable(table, t, c) <= CountInTable(file, t, c)) continue;
    if (t == own && c == code) continue;
    Check(ValidTime({t, c, 0}), "a time no race gives came in from a journal");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/dev/shm/journals_fuzz.XXXXXX";
  char fallback[] = "/tmp/journals_fuzz.XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (dir == nullptr) dir = ::mkdtemp(fallback);
  if (dir == nullptr || ::chdir(dir) != 0) std::abort();
  WorkFolder() = dir;
  // Rescue files, if any, stay in here too.
  ::setenv("XDG_DATA_HOME", (std::string(dir) + "/player").c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(WorkFolder(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const double t = 9.0 + (data[0] | (data[1] << 8)) / 100.0;
  const int32_t code = 1 + data[2] % 26;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(".", ec)) fs::remove_all(entry.path(), ec);
  fs::create_directory("TimeRanking.tr.d");
  bool haveFile = false;
  TimeRanking fileBlock;
  FillEmptyRanking(fileBlock);
  for (size_t at = 3; at + 3 <= size;) {
    const uint8_t kind = data[at];
    size_t length = data[at + 1] | (data[at + 2] << 8);
    at += 3;
    length = std::min(length, size - at);
    const uint8_t* bytes = data + at;
    at += length;
    if (kind % 12 == 0) {
      WriteFile("TimeRanking.tr", bytes, length);
      haveFile = length >= sizeof fileBlock;
      if (haveFile) std::memcpy(&fileBlock, bytes, sizeof fileBlock);
      continue;
    }
    const std::string name = std::string("TimeRanking.tr.d/") + kNames[kind % 8];
    if (kind % 12 == 9) {
      ::symlink("../TimeRanking.tr", name.c_str());
    } else if (kind % 12 == 10) {
      ::mkfifo(name.c_str(), 0644);
    } else if (kind % 12 == 11) {
      fs::create_directory(name, ec);
    } else {
      WriteFile(name, bytes, length);
    }
  }
  const std::set<std::string> before = [] {
    std::set<std::string> names;
    std::error_code e;
    for (const auto& entry : fs::recursive_directory_iterator(".", e)) names.insert(entry.path());
    return names;
  }();

  RankingFile game("TimeRanking.tr");
  const bool read = game.Read();
  const TimeRanking& table = game.board();
  Check(read == haveFile, "read");
  if (!haveFile || Ordered(fileBlock)) Check(Ordered(table), "the journals broke the order");
  TimeRanking empty;
  FillEmptyRanking(empty);
  CheckAdded(haveFile ? fileBlock : empty, table, -1.0, 0);

  // The race end's placing, then leaving the result.
  game.Hold(t, code);
  game.Store();
  // On a loaded machine the answer may come a frame or a few later, as on the game's title.
  for (int frame = 0; frame < 10000 && game.waiting(); ++frame) {
    ::usleep(1000);
    game.RetryWaiting();
  }
  Check(!game.waiting(), "the time still waits with nothing in its way");

  TimeRanking stored;
  FillEmptyRanking(stored);
  Check(ReadRanking(stored, "TimeRanking.tr"), "no ranking file after the store");
  Check(FindPlace(stored, t) == kNoPlace || CountInTable(stored, t, code) >= 1,
        "the game's own time is not in the file");

  // Nothing new anywhere but the ranking, its lock, the journal folder and the player's folder.
  std::error_code e;
  for (const auto& entry : fs::recursive_directory_iterator(".", e)) {
    const std::string path = entry.path();
    if (before.count(path) != 0 || path == "./TimeRanking.tr" || path == "./TimeRanking.tr.lock" ||
        path.rfind("./TimeRanking.tr.d/", 0) == 0 || path.rfind("./player", 0) == 0) {
      continue;
    }
    Check(false, "a file was written outside the journal folder");
  }
  return 0;
}
