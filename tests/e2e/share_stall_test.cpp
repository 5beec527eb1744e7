// share_stall_test.cpp -- the real game and the storing tool on a share that stalls: every open
// of the ranking's files is held up (stall_open preloaded, its gate closed) for the whole run.
// The game must play its frames and end when the player quits, and a time that could not be
// stored must end up in a rescue file that one line names, stored by the next game once the
// share answers. The gate opens only after each program has ended, so a program that waited on
// the share would never end (the hang guard kills it, and the test fails).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class StalledShare : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (xvfb-run)";
    ASSERT_FALSE(folder.dir().empty());
    folder.LinkData(DATA_DIR);
    gate = folder.dir().string() + ".gate";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove(gate, ec);
  }
  const fs::path& dir() const { return folder.dir(); }

  // Runs a program in the game folder with the share stalled or not; killed after a minute.
  ProgramRun RunIn(const std::vector<std::string>& args, bool stalled) {
    if (stalled) std::ofstream(gate) << "closed";
    const ProgramRun run = RunProgram(
        dir(), args,
        [&] {
          ::setenv("LD_PRELOAD", STALL_LIB, 1);
          ::setenv("TESVARI_STALL_GATE", gate.c_str(), 1);
          ::setenv("XDG_DATA_HOME", (dir() / "player").c_str(), 1);
        },
        std::chrono::seconds(60));
    std::error_code ec;
    fs::remove(gate, ec);  // the share answers again, once the program is over
    return run;
  }

  std::vector<std::string> RescueFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir() / "player" / "tesvari", ec)) {
      names.push_back(e.path().string());
    }
    return names;
  }

  std::vector<double> FileTimes() const {
    std::vector<double> times;
    std::ifstream in(dir() / "TimeRanking.tr", std::ios::binary);
    double t;
    for (int i = 0; i < 30 && in.read(reinterpret_cast<char*>(&t), sizeof t); ++i) {
      if (t != 99999.0) times.push_back(t);
    }
    return times;
  }

  ScratchFolder folder{"stalled"};
  fs::path gate;
};

// The whole title, start-up included, with the ranking never answering: every frame is played,
// the re-reads of frames 101 and 202 included, and Escape ends the game at once.
TEST_F(StalledShare, TheGamePlaysEveryFrameAndQuitsWithoutWaiting) {
  std::ofstream(dir() / "keys") << "300 Escape down\n";
  // Judged by its frames and lines: with no shot, no frame is rasterized.
  const ProgramRun run = RunIn({REPLAY_BIN, "--frames", "600", "--keys", (dir() / "keys").string(),
                                "--report", "--shots-only"},
                               true);
  ASSERT_TRUE(run.ended) << "the game waited on the share\n" << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("screen=title frames=299"), std::string::npos) << run.out;
}

// The storing tool, as a game that leaves a result and quits while the share stalls: it ends,
// with one line that names the rescue file the time is in. The next store, with the share back,
// puts the time into the file once and removes the rescue file.
TEST_F(StalledShare, ATimeStoredWhileTheShareStallsIsKeptAndStoredLater) {
  const ProgramRun stalled = RunIn({STORE_TIMES_BIN, "TimeRanking.tr", "2", "45.5"}, true);
  ASSERT_TRUE(stalled.ended) << "the storing game waited on the share\n" << stalled.err;
  EXPECT_EQ(stalled.status, 0) << stalled.err;
  const std::vector<std::string> rescued = RescueFiles();
  ASSERT_EQ(rescued.size(), 1u) << stalled.err;
  const std::vector<std::string> lines = Lines(stalled.err);
  ASSERT_EQ(lines.size(), 1u) << stalled.err;
  EXPECT_NE(lines[0].find(rescued[0]), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("45.50 s (B)"), std::string::npos) << lines[0];

  const ProgramRun answered = RunIn({STORE_TIMES_BIN, "TimeRanking.tr", "3", "50"}, false);
  ASSERT_TRUE(answered.ended);
  EXPECT_EQ(answered.status, 0) << answered.err;
  EXPECT_EQ(FileTimes(), (std::vector<double>{45.5, 50.0}));
  EXPECT_TRUE(RescueFiles().empty());
}

}  // namespace
