// store_times.cpp -- stores race times into a ranking file exactly as the game does when the
// player leaves the result, so that tests can run many storing games at once.
//
//   tesvari-store-times [--no-lock] FILE CODE TIME...
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "ranking/ranking.h"

int main(int argc, char** argv) {
  int arg = 1;
  int lockWaitMs = 50;
  if (arg < argc && std::strcmp(argv[arg], "--no-lock") == 0) {
    lockWaitMs = -1;
    ++arg;
  }
  if (argc - arg < 3) {
    std::fprintf(stderr, "usage: tesvari-store-times [--no-lock] FILE CODE TIME...\n");
    return 2;
  }
  const char* path = argv[arg++];
  const int code = std::atoi(argv[arg++]);
  std::srand(static_cast<unsigned>(::getpid()));
  TimeRanking ranking;
  FillEmptyRanking(ranking);
  for (; arg < argc; ++arg) {
    const double t = std::strtod(argv[arg], nullptr);
    // The end of the race: the placing against the file, in memory only.
    ReadRanking(ranking, path);
    const int p = FindPlace(ranking, t);
    if (p != kNoPlace) InsertTime(ranking, p, t, code);
    // Leaving the result: re-read, merge and write.
    MergeRaceTime(ranking, path, true, t, code, lockWaitMs);
    // A game stores a time at most once a race: never twice in the same millisecond.
    ::usleep(1000 + static_cast<useconds_t>(std::rand() % 1000));
  }
  return 0;
}
