// The shared ranking file with many games storing at once, and games killed while storing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lock_holder.h"
#include "needs.h"
#include "ranking/ranking.h"
#include "ranking/ranking_journal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Games killed at random moments; each kill at a step of its own is proven by the test before.
constexpr int kKillRounds = 40;

class SharedRanking : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/tesvari-shared-XXXXXX";
    dir = ::mkdtemp(templ);
    path = dir + "/TimeRanking.tr";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Starts the storing tool with these times; returns its process id. killAt names the step of
  // its store at which it kills itself (see store_times.cpp); asNobody runs it as user 65534
  // when the test runs as root, to whom every folder takes new files.
  pid_t StartStoring(int code, const std::vector<double>& times, bool lock,
                     const char* killAt = nullptr, bool asNobody = false) {
    std::vector<std::string> args = {STORE_TIMES_BIN};
    if (!lock) args.push_back("--no-lock");
    if (killAt != nullptr) {
      args.push_back("--kill-at");
      args.push_back(killAt);
    }
    args.push_back(path);
    args.push_back(std::to_string(code));
    for (double t : times) {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", t);
      args.push_back(text);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (!asNobody || ::geteuid() != 0) {
      EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
      return pid;
    }
    pid = ::fork();
    if (pid == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }

  // The thirty places as the next game's board shows them (the file with the journals' times).
  std::vector<std::pair<double, int>> Shown() {
    const std::string out = dir + "/shown";
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::execl(STORE_TIMES_BIN, STORE_TIMES_BIN, "--show", path.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::pair<double, int>> places;
    std::ifstream in(out);
    double t;
    int code;
    while (in >> t >> code) places.emplace_back(t, code);
    fs::remove(out);
    return places;
  }

  std::vector<char> FileBytes() const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
  }

  // The names of the "TimeRanking.tr.tesvari-XXXXXX" temporaries that stores leave behind.
  std::vector<std::string> Temporaries() const {
    const std::string prefix = "TimeRanking.tr.tesvari-";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
        names.push_back(name);
      }
    }
    return names;
  }

  // Eight games at once, each storing forty times; returns the file's ranking and every time.
  TimeRanking StoreAtOnce(bool lock, std::vector<double>& all) {
    std::mt19937 random(lock ? 7 : 8);
    std::uniform_int_distribution<int> hundredths(3000, 90000);
    std::vector<pid_t> games;
    for (int g = 0; g < 8; ++g) {
      std::vector<double> times;
      for (int i = 0; i < 40; ++i) {
        // Distinct times, so that "exactly once" can be checked by value.
        double t;
        do {
          t = hundredths(random) / 100.0 + g * 0.001;
        } while (std::find(all.begin(), all.end(), t) != all.end());
        times.push_back(t);
        all.push_back(t);
      }
      games.push_back(StartStoring(g + 1, times, lock));
    }
    for (pid_t pid : games) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TimeRanking stored;
    FillEmptyRanking(stored);
    EXPECT_TRUE(ReadRanking(stored, path.c_str()));
    std::sort(all.begin(), all.end());
    return stored;
  }

  std::string dir, path;
};

// How many of the thirty best times of all are missing from the file.
int LostTimes(const TimeRanking& stored, const std::vector<double>& sortedAll) {
  int lost = 0;
  for (int i = 0; i < 30; ++i) {
    const double* end = stored.rankTime + 30;
    if (std::find(stored.rankTime, end, sortedAll[i]) == end) ++lost;
  }
  return lost;
}

TEST_F(SharedRanking, EightGamesStoringAtOnceLoseNothing) {
  std::vector<double> all;
  const TimeRanking stored = StoreAtOnce(true, all);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(stored.rankTime[i], all[i]) << "place " << i + 1;
  }
  EXPECT_EQ(LostTimes(stored, all), 0);
}

// Without the lock, games overwrite each other's times: the figure is printed, not asserted.
TEST_F(SharedRanking, WithoutTheLockTimesAreLost) {
  // Two games without the lock re-read the file at the same moment, each inserts its own time
  // and writes the table back: the second write wins and the first time is gone.
  TimeRanking first, second;
  FillEmptyRanking(first);
  ASSERT_TRUE(WriteRanking(first, path.c_str()));
  ASSERT_TRUE(ReadRanking(first, path.c_str()));
  ASSERT_TRUE(ReadRanking(second, path.c_str()));
  InsertTime(first, FindPlace(first, 40.0), 40.0, 1);
  InsertTime(second, FindPlace(second, 41.0), 41.0, 2);
  ASSERT_TRUE(WriteRanking(first, path.c_str()));
  ASSERT_TRUE(WriteRanking(second, path.c_str()));
  TimeRanking stored;
  FillEmptyRanking(stored);
  ASSERT_TRUE(ReadRanking(stored, path.c_str()));
  EXPECT_EQ(stored.rankTime[0], 41.0);
  EXPECT_EQ(CountEntries(stored), 1) << "the first game's 40.0 s was overwritten";

  // Eight games storing at once without the lock, as a measure of how often that happens.
  std::vector<double> all;
  const TimeRanking raced = StoreAtOnce(false, all);
  std::printf("[ measure  ] without the lock, %d of the 30 best of 320 times were lost\n",
              LostTimes(raced, all));
}

bool Holds(const std::vector<std::pair<double, int>>& places, double t, int code) {
  return std::find(places.begin(), places.end(), std::make_pair(t, code)) != places.end();
}

std::vector<char> BytesOf(const TimeRanking& r) {
  const char* p = reinterpret_cast<const char*>(&r);
  return std::vector<char>(p, p + sizeof r);
}

// A game killed at each step of its store. Before the new file is renamed over the old one, the
// file keeps the old ranking, and the temporary left beside it goes with a later store once it
// is stale; right after, the file holds the new ranking. Where the file is written in place (a
// folder that takes no new files), a game killed half-way leaves 720 bytes half new and half
// old, and after them the note of the two tables: every reader takes the new table whole, and
// the next store writes it back and cuts the note off. Whatever the file holds, the killed
// game's time is in its journal: the next game's board shows it and the next store puts it into
// the file; every time keeps its own code.
TEST_F(SharedRanking, AGameKilledWhileStoringLeavesTheOldOrTheNewRanking) {
  enum Leaves { kOld, kNew, kHalfNewHalfOld };
  struct Case {
    const char* step;
    bool inPlace;
    Leaves leaves;
  };
  const Case cases[] = {{"before-rename", false, kOld},
                        {"after-rename", false, kNew},
                        {"mid-in-place", true, kHalfNewHalfOld}};
  const std::string top = dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    dir = top + "/" + c.step;
    path = dir + "/TimeRanking.tr";
    ASSERT_TRUE(fs::create_directory(dir));
    TimeRanking before;
    FillEmptyRanking(before);
    InsertTime(before, 0, 40.0, 1);
    InsertTime(before, 1, 50.0, 2);
    ASSERT_TRUE(WriteRanking(before, path.c_str()));
    TimeRanking after = before;
    InsertTime(after, 1, 45.0, 5);
    if (c.inPlace) {
      // Shared with everyone, in a folder that takes no new files: no temporary and no lock
      // file can be made, so the game locks the ranking itself and writes it in place.
      fs::permissions(top, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
      fs::create_directory(path + ".d");
      fs::permissions(path + ".d", fs::perms::all);
      fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write |
                                fs::perms::group_read | fs::perms::group_write |
                                fs::perms::others_read | fs::perms::others_write);
      fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
    }

    int status = 0;
    const pid_t pid = StartStoring(5, {45.0}, true, c.step, c.inPlace);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_NE(status, 126 << 8) << "cannot become user 65534";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the store never got to " << c.step << " (status " << status << ")";

    std::vector<char> bytes = FileBytes();
    ASSERT_EQ(bytes.size(), c.inPlace ? 720u + 1464u : 720u);
    bytes.resize(720);
    const std::vector<char> old = BytesOf(before), fresh = BytesOf(after);
    switch (c.leaves) {
      case kOld:
        EXPECT_EQ(bytes, old);
        break;
      case kNew:
        EXPECT_EQ(bytes, fresh);
        break;
      case kHalfNewHalfOld:
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 360, fresh.begin()));
        EXPECT_TRUE(std::equal(bytes.begin() + 360, bytes.end(), old.begin() + 360));
        break;
    }
    const std::vector<std::string> left = Temporaries();
    EXPECT_EQ(left.size(), c.leaves == kOld ? 1u : 0u);

    EXPECT_TRUE(Holds(Shown(), 45.0, 5)) << "the next game's board lacks the killed game's time";
    // A temporary that has stood for an hour is a killed store's: the next store removes it.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const std::string& name : left) fs::last_write_time(fs::path(dir) / name, longAgo);
    const pid_t next = StartStoring(6, {60.0}, true);
    ASSERT_EQ(::waitpid(next, &status, 0), next);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    TimeRanking stored;
    FillEmptyRanking(stored);
    ASSERT_TRUE(ReadRanking(stored, path.c_str()));
    EXPECT_EQ(CountInTable(stored, 45.0, 5), 1) << "the next store lacks the killed game's time";
    EXPECT_EQ(CountInTable(stored, 60.0, 6), 1);
    const std::vector<std::pair<double, int>> places = {{40.0, 1}, {45.0, 5}, {50.0, 2}, {60.0, 6}};
    std::vector<std::pair<double, int>> got;
    for (int i = 0; i < CountEntries(stored); ++i) got.emplace_back(stored.rankTime[i], stored.rankCode[i]);
    EXPECT_EQ(got, places) << "a time with another's code, or twice";
    EXPECT_EQ(FileBytes().size(), 720u);
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  }
  dir = top;
  path = dir + "/TimeRanking.tr";
}

// A store killed half-way through its write in place on a full disk (a small tmpfs filled to the
// last byte): no new file fits, so the game writes in place, its note in the last block the file
// already has. The next store, on the same full disk, gives exactly the stored times, each with
// its own code, in 720 bytes.
TEST_F(SharedRanking, AStoreKilledInPlaceOnAFullDiskLeavesEveryTimeWithItsCode) {
  SKIP_UNLESS(::geteuid() == 0, "root (to mount a small file system); CI runs the tests as root");
  const std::string disk = dir + "/disk";
  ASSERT_TRUE(fs::create_directory(disk));
  const bool mountable =
      ::mount("tesvari-test", disk.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
  SKIP_UNLESS(mountable, "a small file system mounted here: " << std::strerror(errno));
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  path = disk + "/TimeRanking.tr";
  TimeRanking before;
  FillEmptyRanking(before);
  InsertTime(before, 0, 40.0, 1);
  InsertTime(before, 1, 50.0, 2);
  ASSERT_TRUE(WriteRanking(before, path.c_str()));
  {
    // Filled to the last byte.
    std::ofstream filler(disk + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  {
    std::ofstream one(disk + "/filler2", std::ios::binary);
    while (one.put('x')) one.flush();
  }

  int status = 0;
  const pid_t killed = StartStoring(5, {45.0}, true, "mid-in-place");
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the store never wrote in place (status " << status << ")";
  EXPECT_EQ(FileBytes().size(), 720u + 1464u) << "the note went after the table";

  const pid_t next = StartStoring(6, {60.0}, true);
  ASSERT_EQ(::waitpid(next, &status, 0), next);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  TimeRanking stored;
  FillEmptyRanking(stored);
  ASSERT_TRUE(ReadRanking(stored, path.c_str()));
  std::vector<std::pair<double, int>> got;
  for (int i = 0; i < CountEntries(stored); ++i) {
    got.emplace_back(stored.rankTime[i], stored.rankCode[i]);
  }
  const std::vector<std::pair<double, int>> places = {{40.0, 1}, {45.0, 5}, {50.0, 2}, {60.0, 6}};
  EXPECT_EQ(got, places) << "a time with another's code, or twice, or lost";
  EXPECT_EQ(FileBytes().size(), 720u);
  path = dir + "/TimeRanking.tr";
}

// Games killed at random moments of a store, wherever that falls (the journal, the lock, the
// temporary, the rename): the file always holds the old ranking or the new one.
TEST_F(SharedRanking, AGameKilledAtAnyMomentLeavesTheOldOrTheNewRanking) {
  std::mt19937 random(11);
  TimeRanking before;
  FillEmptyRanking(before);
  ASSERT_TRUE(WriteRanking(before, path.c_str()));
  // How long one store takes here, start to end: the kills fall anywhere from the start of a
  // store to twice its length.
  const auto start = std::chrono::steady_clock::now();
  const pid_t timed = StartStoring(5, {99.0}, true);
  ::waitpid(timed, nullptr, 0);
  const int storeMicroseconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                            start)
          .count());
  FillEmptyRanking(before);
  fs::remove_all(path + ".d");
  ASSERT_TRUE(WriteRanking(before, path.c_str()));

  int sawOld = 0, sawNew = 0;
  for (int round = 0; round < kKillRounds; ++round) {
    const double t = 30.0 + round * 0.25;
    TimeRanking after = before;
    InsertTime(after, FindPlace(after, t), t, 5);

    const pid_t pid = StartStoring(5, {t}, true);
    ::usleep(std::uniform_int_distribution<int>(0, 2 * storeMicroseconds)(random));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The killed game may have journalled its time; the next round's store would bring it back
    // (as it should), which this test of the file's replacement leaves out.
    fs::remove_all(path + ".d");

    const std::vector<char> bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 720u) << "round " << round;
    if (bytes == BytesOf(before)) {
      ++sawOld;
    } else {
      ASSERT_EQ(bytes, BytesOf(after)) << "round " << round;
      ++sawNew;
      before = after;
    }
  }
  std::printf("[ measure  ] %d killed games: %d left the old ranking, %d the new one\n",
              kKillRounds, sawOld, sawNew);
}

// Another game holds the lock and is stopped (suspended, or hung on a dead share): a game that
// stores meanwhile goes on, and on quitting waits a bounded time, stores its time anyway and
// says so. The holder here locks as older builds did, with a lock of the process.
TEST_F(SharedRanking, ALockHeldByAStoppedGameNeverFreezesTheGame) {
  TimeRanking before;
  FillEmptyRanking(before);
  InsertTime(before, 0, 40.0, 1);
  ASSERT_TRUE(WriteRanking(before, path.c_str()));
  const pid_t holder = StartStoppedLockHolder(path + ".lock");
  ASSERT_GT(holder, 0) << "the holder could not take the lock";
  int status = 0;

  const std::string err = dir + "/store.err";
  const pid_t game = ::fork();
  if (game == 0) {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    const std::string file = path;
    ::execl(STORE_TIMES_BIN, STORE_TIMES_BIN, file.c_str(), "3", "45.5",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // A hang guard, not a speed test: the game gives up waiting after a few seconds.
  bool ended = false;
  for (int i = 0; i < 600 && !ended; ++i) {
    ended = ::waitpid(game, &status, WNOHANG) == game;
    if (!ended) ::usleep(50 * 1000);
  }
  if (!ended) {
    ::kill(game, SIGKILL);
    ::waitpid(game, nullptr, 0);
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ASSERT_TRUE(ended) << "the storing game hung on the held lock";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  TimeRanking stored;
  FillEmptyRanking(stored);
  ASSERT_TRUE(ReadRanking(stored, path.c_str()));
  EXPECT_EQ(stored.rankTime[0], 40.0);
  EXPECT_EQ(stored.rankTime[1], 45.5);
  std::ifstream in(err);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("without the lock"), std::string::npos) << lines[0];
}

}  // namespace
