// store_times.cpp -- stores race times into a ranking file exactly as the game does when the
// player leaves the result, so that tests can run many storing games at once.
//
//   tesvari-store-times [--no-lock] [--kill-at STEP] FILE CODE TIME...
//   tesvari-store-times --show FILE      prints the thirty places as the game's board has them
//
// --kill-at ends the program with SIGKILL at that step of its first store into the file, as a
// game killed there: before-rename (the new file written beside the old one), after-rename, or
// mid-in-place (half of the bytes written over the old file, where it is written in place).
//
// Between two times it runs "frames" of about a millisecond: a time that waits for another
// game's lock is tried again once a frame, as on the game's title, and the next race ends once
// it is stored or after two seconds of title. At the end it quits as the game does.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/files.h"
#include "files/clock.h"
#include "ranking/ranking_file.h"

namespace {

void Frame() { ::usleep(1000 + static_cast<useconds_t>(std::rand() % 1000)); }

// How long the player stays on the title before the next race, at most: counted in time, not
// frames, so that a loaded machine's late wake-ups do not stretch it.
constexpr long kTitleMs = 2000;

files::StoreStep killStep;

void KillAtStep(files::StoreStep step, int fd, const void* data, size_t size) {
  if (step != killStep) return;
  if (step == files::StoreStep::kInPlaceWrite && ::pwrite(fd, data, size / 2, 0) < 0) {
    std::perror("tesvari-store-times: half of the in-place write");
  }
  ::raise(SIGKILL);
}

// Sets the hook for a --kill-at step; false for a name that is none.
bool KillAt(const char* name) {
  const struct {
    const char* name;
    files::StoreStep step;
  } steps[] = {{"before-rename", files::StoreStep::kBeforeRename},
               {"after-rename", files::StoreStep::kAfterRename},
               {"mid-in-place", files::StoreStep::kInPlaceWrite}};
  for (const auto& s : steps) {
    if (std::strcmp(name, s.name) != 0) continue;
    killStep = s.step;
    files::SetStoreHook(KillAtStep);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--show") == 0) {
    // What the title shows after its re-read (start-up reads the same way).
    RankingFile file(argv[2]);
    file.Read();
    // Over a network share the answer may come some frames later, as it does on the title.
    const long asked = files::MonotonicMs();
    while (file.reading() && files::MonotonicMs() - asked < kTitleMs * 5) {
      Frame();
      file.RetryWaiting();
    }
    const TimeRanking& ranking = file.board();
    for (int i = 0; i < kRankPlaces; ++i) {
      std::printf("%.17g %d\n", ranking.rankTime[i], ranking.rankCode[i]);
    }
    return 0;
  }
  int arg = 1;
  bool lock = true;
  if (arg < argc && std::strcmp(argv[arg], "--no-lock") == 0) {
    lock = false;
    ++arg;
  }
  bool usable = true;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--kill-at") == 0) {
    usable = KillAt(argv[arg + 1]);
    arg += 2;
  }
  if (!usable || argc - arg < 3) {
    std::fprintf(stderr,
                 "usage: tesvari-store-times [--no-lock] [--kill-at before-rename|after-rename|"
                 "mid-in-place] FILE CODE TIME...\n"
                 "       tesvari-store-times --show FILE\n");
    return 2;
  }
  RankingFile file(argv[arg++], lock);
  const int code = std::atoi(argv[arg++]);
  std::srand(static_cast<unsigned>(::getpid()));
  file.Read();
  for (; arg < argc; ++arg) {
    const double t = std::strtod(argv[arg], nullptr);
    // The end of the race: the placing against the file, on the board only.
    file.Read();
    file.Hold(t, code);
    // Leaving the result, then title frames until the time is in the file.
    file.Store();
    const long leftResult = files::MonotonicMs();
    while (file.waiting() && files::MonotonicMs() - leftResult < kTitleMs) {
      Frame();
      file.RetryWaiting();
    }
    // A game stores a time at most once a race: never twice in the same millisecond.
    Frame();
  }
  file.FinishWaiting();
  return 0;
}
