// network_share_test.cpp -- the shared ranking on a real network file system, as a group of
// players shares it: one folder served by an SSH server on this machine (127.0.0.1 only, a
// throw-away host key and user key) and mounted twice with sshfs; the two mounts stand for two
// PCs. sshfs passes no record locks to the server (each mount's lock is its own) and caches what
// it read, as some SMB and NFS set-ups do. Skipped with one message where FUSE, sshfs or the SSH
// server is not there (scripts/setup installs them).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "needs.h"
#include "ranking/ranking.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts a program with its output into a file; returns its process id, or -1.
pid_t Start(const std::vector<std::string>& args, const std::string& output,
            const std::string& folder = "") {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// Waits for a program; its exit status, or -1.
int Wait(pid_t pid) {
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunTool(const std::vector<std::string>& args, const std::string& output) {
  return Wait(Start(args, output));
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = -1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(s);
  return port;
}

bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// The thirty places of a ranking as a game on this mount shows them.
std::vector<double> ShownTimes(const std::string& rankingPath, const std::string& log) {
  const std::string out = log + ".show";
  fs::remove(out);
  RunTool({STORE_TIMES_BIN, "--show", rankingPath}, out);
  std::vector<double> times;
  std::istringstream in(ReadAll(out));
  double t;
  int code;
  while (in >> t >> code) times.push_back(t);
  return times;
}

std::vector<double> FileTimes(const std::string& path) {
  TimeRanking r;
  FillEmptyRanking(r);
  ReadRanking(r, path.c_str());
  return std::vector<double>(r.rankTime, r.rankTime + kRankPlaces);
}

int CountKept(const std::vector<double>& table, const std::vector<double>& times) {
  int kept = 0;
  for (double t : times) kept += std::find(table.begin(), table.end(), t) != table.end();
  return kept;
}

class NetworkShare : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tesvari-share-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    top = pattern;
    log = top + "/log";
    const std::string why = StartShare();
    SKIP_UNLESS(why.empty(), "a network share to test on (FUSE, sshfs and an SSH server, "
                             "which scripts/setup installs): "
                                 << why);
  }

  void TearDown() override {
    for (const std::string& mount : mounts) {
      if (RunTool({"fusermount3", "-u", mount}, log) != 0) RunTool({"umount", "-l", mount}, log);
    }
    if (sshd > 0) {
      ::kill(sshd, SIGTERM);
      Wait(sshd);
    }
    fs::remove_all(top);
  }

  // The server on 127.0.0.1 with keys made for this test only, and two mounts of one folder.
  // Returns why it could not be set up, or nothing.
  std::string StartShare() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse cannot be opened";
    for (const char* tool : {"/usr/sbin/sshd", "/usr/bin/sshfs", "/usr/bin/ssh-keygen"}) {
      if (::access(tool, X_OK) != 0) return std::string(tool) + " is missing";
    }
    const std::string keys = top + "/keys";
    fs::create_directories(keys);
    fs::create_directories(top + "/server");
    if (RunTool({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", keys + "/host"}, log) != 0 ||
        RunTool({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", keys + "/user"}, log) != 0) {
      return "ssh-keygen failed";
    }
    fs::copy_file(keys + "/user.pub", keys + "/authorized_keys");
    // sshd wants its privilege separation folder (it is made by the service, not the package).
    if (::geteuid() == 0) fs::create_directories("/run/sshd");
    const int port = FreePort();
    std::ofstream(keys + "/sshd_config")
        << "ListenAddress 127.0.0.1\nPort " << port << "\nHostKey " << keys << "/host\n"
        << "AuthorizedKeysFile " << keys << "/authorized_keys\n"
        << "PidFile " << keys << "/sshd.pid\n"
        << "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\n"
        << "StrictModes no\nPermitRootLogin prohibit-password\n"
        << "Subsystem sftp internal-sftp\n";
    sshd = Start({"/usr/sbin/sshd", "-D", "-e", "-f", keys + "/sshd_config"}, log);
    if (sshd <= 0) return "sshd could not be started";
    for (int i = 0; i < 100 && !Accepts(port); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!Accepts(port)) return "sshd does not answer: " + ReadAll(log);

    const passwd* pw = ::getpwuid(::geteuid());
    const std::string user = pw != nullptr ? pw->pw_name : "root";
    for (const char* name : {"a", "b"}) {
      const std::string mount = top + "/" + name;
      fs::create_directories(mount);
      const int status =
          RunTool({"sshfs", user + "@127.0.0.1:" + top + "/server", mount, "-p", std::to_string(port),
               "-o", "IdentityFile=" + keys + "/user", "-o", "StrictHostKeyChecking=no", "-o",
               "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes", "-o", "LogLevel=ERROR"},
              log);
      if (status != 0) return "sshfs could not mount: " + ReadAll(log);
      mounts.push_back(mount);
    }
    return "";
  }

  // The ranking in a shared folder as the server has it, and as each PC's mount shows it.
  std::string OnServer(const std::string& folder) const {
    return top + "/server/" + folder + "/TimeRanking.tr";
  }
  std::string OnPc(int pc, const std::string& folder) const {
    return mounts[pc] + "/" + folder + "/TimeRanking.tr";
  }

  // Two games, one per mount, each storing fifteen times at the same moment into an empty
  // ranking in the shared folder. Returns the thirty times, which all place.
  std::vector<double> StoreFromBothMounts(const std::string& folder, std::mt19937& random) {
    std::uniform_int_distribution<int> hundredths(3000, 90000);
    std::vector<double> all;
    std::vector<pid_t> games;
    for (int g = 0; g < 2; ++g) {
      std::vector<std::string> args = {STORE_TIMES_BIN, OnPc(g, folder), std::to_string(g + 1)};
      for (int i = 0; i < 15; ++i) {
        double t;
        do {
          t = hundredths(random) / 100.0 + g * 0.001;
        } while (std::find(all.begin(), all.end(), t) != all.end());
        all.push_back(t);
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", t);
        args.push_back(text);
      }
      games.push_back(Start(args, log));
    }
    for (pid_t pid : games) EXPECT_EQ(Wait(pid), 0) << ReadAll(log);
    return all;
  }

  // One more store from the first mount: a time that places nowhere, so the file is written with
  // the table as that game has it.
  void StoreOnceMore(const std::string& folder) {
    EXPECT_EQ(RunTool({STORE_TIMES_BIN, OnPc(0, folder), "9", "99990"}, log), 0);
  }

  std::string top, log;
  pid_t sshd = -1;
  std::vector<std::string> mounts;
};

// Two PCs store fifteen times each at the same moment, round after round: every time is in the
// table each PC shows, and in the file once either PC stores again.
TEST_F(NetworkShare, TwoPcsStoringAtOnceLoseNoTime) {
  std::mt19937 random(20);
  const int rounds = 8;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    // Each round a new shared folder: an empty ranking that no mount has seen yet.
    const std::string folder = "round" + std::to_string(round + 1);
    fs::create_directory(top + "/server/" + folder);
    const std::vector<double> all = StoreFromBothMounts(folder, random);
    const int inFile = CountKept(FileTimes(OnServer(folder)), all);
    const int shownA = CountKept(ShownTimes(OnPc(0, folder), log), all);
    const int shownB = CountKept(ShownTimes(OnPc(1, folder), log), all);
    StoreOnceMore(folder);
    const int after = CountKept(FileTimes(OnServer(folder)), all);
    std::printf("[ measure  ] round %d: the file kept %d of 30 after the stores; the PCs show %d "
                "and %d; the file keeps %d after one more store\n",
                round + 1, inFile, shownA, shownB, after);
    EXPECT_EQ(shownA, 30);
    EXPECT_EQ(shownB, 30);
    EXPECT_EQ(after, 30);
  }
}

// The whole game on each mount (title, race, result, title, as a player who retires), started
// in the shared folder while both PCs store times: the games read and write the ranking as they
// always do, and still no stored time is lost.
TEST_F(NetworkShare, WholeGamesOnBothMountsLoseNoTime) {
  SKIP_UNLESS(std::getenv("DISPLAY") != nullptr, "an X display (run under xvfb-run)");
  fs::create_directories(top + "/server/games");
  fs::create_directory_symlink(DATA_DIR, top + "/server/games/dataQV");
  const std::string keys = top + "/road.keys";
  // Title, gate, code, time of day, a race that leaves the course at once (frames 245 to about
  // 355), the result left by Backspace at 365, the title, Escape.
  std::ofstream(keys) << "1 Enter down\n2 Enter up\n123 Enter down\n124 Enter up\n"
                         "184 Enter down\n185 Enter up\n"
                         "245 LShift down\n245 Left down\n275 Left up\n"
                         "365 Backspace down\n366 Backspace up\n368 Escape down\n";
  std::vector<pid_t> games;
  for (const std::string& mount : mounts) {
    games.push_back(Start({REPLAY_BIN, "--seed", "7", "--frames", "600", "--keys", keys}, log,
                          mount + "/games"));
  }
  std::mt19937 random(21);
  const std::vector<double> all = StoreFromBothMounts("games", random);
  for (pid_t pid : games) EXPECT_EQ(Wait(pid), 0) << ReadAll(log);
  const int shownA = CountKept(ShownTimes(OnPc(0, "games"), log), all);
  const int shownB = CountKept(ShownTimes(OnPc(1, "games"), log), all);
  StoreOnceMore("games");
  const int after = CountKept(FileTimes(OnServer("games")), all);
  std::printf("[ measure  ] with a game on each mount: the PCs show %d and %d of 30; the file "
              "keeps %d after one more store\n",
              shownA, shownB, after);
  EXPECT_EQ(shownA, 30);
  EXPECT_EQ(shownB, 30);
  EXPECT_EQ(after, 30);
}

}  // namespace
