// share_stall_test.cpp -- the real game and the storing tool on a share that stalls: every open
// of the ranking's files is held up (stall_open preloaded, its gate closed) for the whole run.
// The game must play its frames and end when the player quits, and a time that could not be
// stored must end up in a rescue file that one line names, stored by the next game once the
// share answers. The gate opens only after each program has ended, so a program that waited on
// the share would never end (the hang guard kills it, and the test fails).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
  bool ended = false;  // by itself, before the hang guard
  int status = -1;
  std::string out, err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class StalledShare : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (xvfb-run)";
    char pattern[] = "/tmp/tesvari-stalled-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::create_directory_symlink(fs::path(DATA_DIR), dir / "dataQV");
    gate = dir.parent_path() / (dir.filename().string() + ".gate");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove(gate, ec);
    fs::remove_all(dir, ec);
  }

  // Runs a program in the game folder with the share stalled or not; killed after a minute.
  ProgramRun RunIn(const std::vector<std::string>& args, bool stalled) {
    if (stalled) std::ofstream(gate) << "closed";
    const fs::path out = dir.string() + ".out", err = dir.string() + ".err";
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || ::chdir(dir.c_str()) != 0) ::_exit(125);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::setenv("LD_PRELOAD", STALL_LIB, 1);
      ::setenv("TESVARI_STALL_GATE", gate.c_str(), 1);
      ::setenv("XDG_DATA_HOME", (dir / "player").c_str(), 1);
      std::vector<char*> argv;
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ProgramRun run;
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      if (::waitpid(pid, &wstatus, WNOHANG) == pid) {
        run.ended = true;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &wstatus, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::error_code ec;
    fs::remove(gate, ec);  // the share answers again, once the program is over
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    fs::remove(out, ec);
    fs::remove(err, ec);
    return run;
  }

  std::vector<std::string> RescueFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "player" / "tesvari", ec)) {
      names.push_back(e.path().string());
    }
    return names;
  }

  std::vector<double> FileTimes() const {
    std::vector<double> times;
    std::ifstream in(dir / "TimeRanking.tr", std::ios::binary);
    double t;
    for (int i = 0; i < 30 && in.read(reinterpret_cast<char*>(&t), sizeof t); ++i) {
      if (t != 99999.0) times.push_back(t);
    }
    return times;
  }

  fs::path dir, gate;
};

// The whole title, start-up included, with the ranking never answering: every frame is played,
// the re-reads of frames 101 and 202 included, and Escape ends the game at once.
TEST_F(StalledShare, TheGamePlaysEveryFrameAndQuitsWithoutWaiting) {
  std::ofstream(dir / "keys") << "300 Escape down\n";
  // Judged by its frames and lines: with no shot, no frame is rasterized.
  const ProgramRun run = RunIn({REPLAY_BIN, "--frames", "600", "--keys", (dir / "keys").string(),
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
  const std::vector<std::string> lines = LinesOf(stalled.err);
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
