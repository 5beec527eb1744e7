// The shared ranking file with many games storing at once, and games killed while storing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lock_holder.h"
#include "ranking/ranking.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class SharedRanking : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/tesvari-shared-XXXXXX";
    dir = ::mkdtemp(templ);
    path = dir + "/TimeRanking.tr";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Starts the storing tool with these times; returns its process id.
  pid_t StartStoring(int code, const std::vector<double>& times, bool lock) {
    std::vector<std::string> args = {STORE_TIMES_BIN};
    if (!lock) args.push_back("--no-lock");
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
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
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

TEST_F(SharedRanking, AGameKilledWhileStoringLeavesTheOldOrTheNewRanking) {
  std::mt19937 random(11);
  TimeRanking before;
  FillEmptyRanking(before);
  ASSERT_TRUE(WriteRanking(before, path.c_str()));
  // How long one store takes here, start to end: the kills fall anywhere from the start of a
  // store to twice its length, so that both the old and the new ranking are seen however fast
  // the machine is.
  const auto start = std::chrono::steady_clock::now();
  const pid_t timed = StartStoring(5, {99.0}, true);
  ::waitpid(timed, nullptr, 0);
  const int storeMicroseconds = static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                     std::chrono::steady_clock::now() - start)
                                                     .count());
  FillEmptyRanking(before);
  fs::remove_all(path + ".d");
  ASSERT_TRUE(WriteRanking(before, path.c_str()));

  int sawOld = 0, sawNew = 0;
  for (int round = 0; round < 150; ++round) {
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

    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 720u) << "round " << round;
    if (std::memcmp(bytes.data(), &before, 720) == 0) {
      ++sawOld;
    } else {
      ASSERT_EQ(std::memcmp(bytes.data(), &after, 720), 0) << "round " << round;
      ++sawNew;
      before = after;
    }
  }
  std::printf("[ measure  ] 150 killed games: %d left the old ranking, %d the new one\n", sawOld,
              sawNew);
  EXPECT_GT(sawOld, 0) << "no kill fell before a store's rename";
  EXPECT_GT(sawNew, 0) << "no store got as far as its rename";

  // The killed stores' temporaries, once stale, go with the next store.
  const std::string prefix = "TimeRanking.tr.";
  auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
          name != "TimeRanking.tr.lock") {
        names.push_back(name);
      }
    }
    return names;
  };
  const std::vector<std::string> left = temporaries();
  std::printf("[ measure  ] %zu temporaries left by the killed games\n", left.size());
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& name : left) fs::last_write_time(fs::path(dir) / name, longAgo);
  const pid_t pid = StartStoring(5, {99.0}, true);
  ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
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
