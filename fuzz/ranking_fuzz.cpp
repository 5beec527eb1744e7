// libFuzzer target for the ranking file: any bytes in "TimeRanking.tr" go through everything in
// the game that reads the ranking (title board and averages, the race's best-time line, the
// placing and result texts, the merge on leaving) without harm, and no stored time is lost. The
// game runs on the recording kit of the game-code tests, its log switched off for speed.
//
// Input: byte 0 flags, byte 1 the player's code, bytes 2..3 the race time, the rest the file.
//   flag 1  the race finishes (otherwise the car leaves the course in the start area)
//   flag 2  the race time equals the time of a stored slot (ties go after the stored time)
//   flag 4  there is no ranking file at all
//   flag 8  the file disappears while the result is shown (another PC's share went away)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_loop.h"
#include "game/game_context.h"
#include "race/race_steps.h"
#include "ranking/ranking.h"
#include "tests/recording_kit.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "ranking_fuzz: %s\n", what);
  std::abort();
}

bool WriteFile(const char* path, const uint8_t* data, size_t size) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
  return (::close(fd) == 0) && ok;
}

// The file's bytes; false when it cannot be read at all.
bool ReadFile(const char* path, std::string& bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  bytes.clear();
  char buffer[1024];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return true;
}

// What the ranking must be after a time is stored, worked out here on its own: the first of
// the thirty places whose time is strictly greater takes it, the places below move down one
// and the entry pushed out of place 30 lands in slot 30 (slot 30's old one in slot 31).
TimeRanking Stored(const TimeRanking& before, double t, int32_t code) {
  TimeRanking after = before;
  int p = -1;
  for (int i = 0; i < 30 && p < 0; ++i) {
    if (before.rankTime[i] > t) p = i;
  }
  if (p < 0) return after;
  for (int k = p; k <= 30; ++k) {
    after.rankTime[k + 1] = before.rankTime[k];
    after.rankCode[k + 1] = before.rankCode[k];
  }
  after.rankTime[p] = t;
  after.rankCode[p] = code;
  return after;
}

bool SameBytes(const TimeRanking& a, const TimeRanking& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The title's statistics against a count of the thirty places made here: only non-empty places
// with a code 0..29 count, and the own average only once a code is chosen.
void CheckStats(const GameContext& ctx) {
  const RankingStats& s = ctx.stats;
  double counted[30] = {};
  double own = 0.0;
  for (int i = 0; i < 30; ++i) {
    const int32_t code = ctx.ranking.rankCode[i];
    if (ctx.ranking.rankTime[i] == 99999.0 || code < 0 || code > 29) continue;
    counted[code] += 1.0;
    if (HasPlayerCode(ctx) && code == ctx.playerCode) own += 1.0;
  }
  for (int c = 0; c < 30; ++c) Check(s.codeTimeCount[c] == counted[c], "per-code count");
  Check(s.ownTimeCount == own, "own count");
}

// Three draws a ball (x, size, z) spread over their ranges, the same for every input: the kit
// answers 0 to a draw nobody queued, which would stack every ball at the start.
std::vector<int> BallDraws(const RaceState& r) {
  std::vector<int> draws;
  unsigned random = 1;
  auto next = [&random](int n) {
    random = random * 1103515245u + 12345u;
    return static_cast<int>((random >> 8) % (static_cast<unsigned>(n) + 1u));
  };
  for (int i = 0; i < UsedBallCount(r); ++i) {
    draws.push_back(next(90000));
    draws.push_back(next(20000));
    draws.push_back(next(static_cast<int>(r.courseLength * 100.0)));
  }
  return draws;
}

std::string& WorkFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

// Runs the game in a scratch folder of its own (in memory where there is one).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/dev/shm/ranking_fuzz.XXXXXX";
  char fallback[] = "/tmp/ranking_fuzz.XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (dir == nullptr) dir = ::mkdtemp(fallback);
  if (dir == nullptr || ::chdir(dir) != 0) std::abort();
  WorkFolder() = dir;
  // A time the game could not store would be kept in the player's folder: this one's.
  ::setenv("XDG_DATA_HOME", (std::string(dir) + "/player").c_str(), 1);
  // A run that ends normally leaves nothing behind; one that aborts keeps its files to look at.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(WorkFolder(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t flags = data[0];
  const bool finish = (flags & 1) != 0;
  const bool tie = (flags & 2) != 0;
  const bool noFile = (flags & 4) != 0;
  const bool vanish = (flags & 8) != 0;
  const int code = 1 + data[1] % 26;
  double clock = (data[2] | (data[3] << 8)) / 100.0;
  const uint8_t* file = data + 4;
  const size_t fileSize = size - 4;

  ::unlink(kRankingFile);
  // Each input starts from its own file alone: no journal of the inputs before it.
  std::error_code ec;
  std::filesystem::remove_all(std::string(kRankingFile) + ".d", ec);
  if (!noFile) Check(WriteFile(kRankingFile, file, fileSize), "cannot write the input file");

  // What start-up must hold: the file's first 720 bytes, or thirty empty places.
  TimeRanking expected;
  FillEmptyRanking(expected);
  for (int i = 0; i < 30; ++i) {
    Check(expected.rankTime[i] == 99999.0 && expected.rankCode[i] == 30, "empty fill");
  }
  const bool whole = !noFile && fileSize >= sizeof(TimeRanking);
  if (whole) {
    std::memcpy(&expected, file, sizeof expected);
    // Times no race gives are left out, the others moving up.
    DropImpossibleTimes(expected);
    // Bytes after the table that make the note of a store killed while it wrote in place: the
    // table is then the one that store was writing, as the unit tests pin; here it need only be
    // what every reader takes.
    constexpr char kNote[] = "TESVARI-INPLACE1";
    if (fileSize >= sizeof(TimeRanking) + 16 &&
        std::memcmp(file + sizeof(TimeRanking), kNote, 16) == 0) {
      Check(ReadRankingTable(expected, kRankingFile), "a noted table is read");
    }
  }
  if (tie) {
    const double stored = expected.rankTime[data[1] % 30];
    if (std::isfinite(stored) && stored >= 0.0 && stored < 1e7) clock = stored;
  }
  // A race gives no other time (the clock starts at 0 and no car covers the course in 9 s).
  if (finish && !PossibleRaceTime(clock)) clock = 60.0;

  // The game-code tests' kit with its log off: it answers every call and keeps nothing.
  RecordingKit kit;
  kit.SetLogging(false);
  auto ctx = std::make_unique<GameContext>(kit);
  StartUp(*ctx);
  Check(SameBytes(ctx->ranking, expected), "start-up ranking");

  // Title: a frame before a code is chosen and one after, the first re-reading the file.
  ctx->rankReloadTimer = 100;
  Check(RunFrame(*ctx), "title frame");
  CheckStats(*ctx);
  ctx->playerCode = code;
  std::snprintf(ctx->playerCodeText, sizeof ctx->playerCodeText, "%s", ctx->codeNames[code]);
  Check(RunFrame(*ctx), "title frame with a code");
  CheckStats(*ctx);
  Check(SameBytes(ctx->ranking, expected), "the title changed the ranking");

  // A race: set-up and a first frame with the best-time line, then the end.
  ctx->screenState = kRaceSetup;
  kit.QueueRandom(BallDraws(ctx->race));
  Check(RunFrame(*ctx), "race set-up frame");
  RaceState& r = ctx->race;
  if (finish) {
    r.carPos.z = static_cast<float>(r.courseLength) + 1.0f;
    r.started = 1;
    r.raceClock = clock;
  } else {
    r.carPos.x = -1000.0f;  // off the course sideways, still before the start line
  }
  for (int frame = 0; frame < 3; ++frame) Check(RunFrame(*ctx), "result frame");
  Check(r.raceEnded == 1 && r.placingDone == 1, "the race did not end");
  Check(r.raceFinished == (finish ? 1 : 0), "finish or retirement");
  Check(r.placeSlot >= 0 && r.placeSlot < 30, "place slot");
  Check(r.entryCount >= 0 && r.entryCount <= 30, "entry count");
  const TimeRanking afterRace = finish ? Stored(expected, r.raceClock, code) : expected;
  Check(SameBytes(ctx->ranking, afterRace), "the placing changed the ranking wrongly");

  // Leaving the result stores the time into the file as it is now, exactly once.
  if (vanish) ::unlink(kRankingFile);
  // Keys are read in the frame after the last one presented.
  kit.HoldKey(kKeyBackspace, kit.frame() + 1, kit.frame() + 1);
  Check(RunFrame(*ctx), "leaving frame");
  Check(ctx->screenState == kTitle, "back on the title");
  // Re-read, the file gives what the race end placed against, and the time goes in again; not
  // re-read (short, missing or vanished), the table from the race end is written as it is.
  // Either way the block stored is the one the placing showed.
  const TimeRanking& stored = afterRace;
  Check(SameBytes(ctx->ranking, stored), "the table after leaving");
  std::string written;
  Check(ReadFile(kRankingFile, written), "leaving wrote no ranking file");
  Check(written.size() == sizeof(TimeRanking) &&
            std::memcmp(written.data(), &stored, sizeof stored) == 0,
        "the stored ranking file");

  // The title again, then Escape ends the game.
  Check(RunFrame(*ctx), "title after the race");
  CheckStats(*ctx);
  kit.HoldKey(kKeyEscape, kit.frame() + 1);
  Check(!RunFrame(*ctx), "Escape on the title");
  return 0;
}
