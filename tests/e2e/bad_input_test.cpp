// bad_input_test.cpp -- the real game, scripted, in working directories full of bad input:
// missing, empty and random data files, a ranking file that is read-only, a folder or of the
// wrong size, a ball layout file that is a folder, a read-only working directory, no sound
// device. Every run plays title -> gate -> code -> time of day -> race -> retirement ->
// title -> Escape and must end normally, in time, with every stored time still there.
//
// As root, the game runs as the unprivileged user 65534 so that read-only means read-only.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../lock_holder.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// The road of one race, the car leaving the course sideways in the start area:
// Enter on the title at 1 (hand-over at 61), the gate's 60 frames (code selection from 122, its
// first frame only arming the keys), Enter at 123 (time of day from 183), Enter at 184 (race
// set-up and first race frame at 245), throttle and a left turn from 245 (out over the left edge
// by frame 355), Backspace at 365 (back on the title in that frame), Escape at 368.
constexpr char kRetireRoad[] =
    "1 Enter down\n2 Enter up\n"
    "123 Enter down\n124 Enter up\n"
    "184 Enter down\n185 Enter up\n"
    "245 LShift down\n245 Left down\n275 Left up\n"
    "365 Backspace down\n366 Backspace up\n"
    "368 Escape down\n";
constexpr long kFrameLimit = 600;  // well past Escape: a game still running here has hung up

constexpr char kNoPlayer[] =
    "as root, read-only places are only read-only for another user, and user 65534 cannot be "
    "switched to or cannot reach the build folder here";

// Frames each screen ran on the road above: the title before the race (61) and after it
// (366..367), the race from its set-up frame 245 to the leaving frame 365.
const std::map<std::string, long> kRoadFrames = {
    {"title", 61 + 2}, {"codegate", 60}, {"codeselect", 62},
    {"timeselect", 61}, {"racesetup", 1}, {"race", 120},
};

// ---- The ranking block, written out here byte by byte (little-endian) ----------------------

std::string Le64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bits >> (8 * i));
  return out;
}

std::string Le32(int32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return out;
}

// Sixty times then sixty codes. Places past the given ones are empty (99999.0, code 30);
// slots 30..59 hold tail values that the game carries through untouched.
std::string RankingBlock(const std::vector<std::pair<double, int32_t>>& places,
                         double tailTime = 0.0, int32_t tailCode = 0) {
  std::string times, codes;
  for (int i = 0; i < 60; ++i) {
    double t = i < 30 ? 99999.0 : tailTime;
    int32_t c = i < 30 ? 30 : tailCode;
    if (i < static_cast<int>(places.size())) {
      t = places[i].first;
      c = places[i].second;
    }
    times += Le64(t);
    codes += Le32(c);
  }
  return times + codes;
}

// The block with slot i changed.
std::string WithSlot(std::string block, int i, double t, int32_t code) {
  block.replace(8 * i, 8, Le64(t));
  block.replace(480 + 4 * i, 4, Le32(code));
  return block;
}

const std::string& StoredRanking() {
  static const std::string block = RankingBlock(
      {{38.25, 3}, {40.5, 2}, {41.5, 2}, {52.0, 26}, {61.75, 1}}, 77.5, 9);
  return block;
}

const std::string& EmptyRanking() {
  static const std::string block = RankingBlock({});
  return block;
}

// ---- Files ----------------------------------------------------------------------------------

ino_t Inode(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t Mode(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The names of the game's data files, as the build generated them.
std::vector<std::string> DataFileNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(DATA_DIR)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---- Running the game -----------------------------------------------------------------------

struct GameRun {
  bool started = false;   // the program could be started at all
  bool finished = false;  // it ended by itself before the time limit
  int status = -1;        // exit status, or 128 + signal
  std::map<std::string, long> frames;  // frames per screen, from the replay's report
  std::string output;
};

std::map<std::string, long> ParseReport(const std::string& text) {
  std::map<std::string, long> frames;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    char screen[32];
    long n;
    if (std::sscanf(line.c_str(), "screen=%31s frames=%ld", screen, &n) == 2) frames[screen] = n;
  }
  return frames;
}

// A scratch working directory for one run, owned by the user the game runs as.
class GameFolder {
 public:
  GameFolder() {
    char pattern[] = "/tmp/tesvari-bad-input-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made != nullptr) dir_ = made;
  }
  ~GameFolder() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory() && !it->is_symlink()) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(dir_.c_str(), 0755);
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }
  fs::path operator/(const std::string& name) const { return dir_ / name; }

  // Hands everything in the folder to the user the game runs as (as root only).
  void GiveToPlayer() const {
    if (::geteuid() != 0) return;
    EXPECT_EQ(::lchown(dir_.c_str(), kNobody, kNobody), 0) << dir_;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
  }

 private:
  fs::path dir_;
};

// Mesa's compiled shaders, kept for every run of the game in one folder of their own: the
// game's home is its scratch folder, which must hold nothing but what the game itself writes.
std::string ShaderCacheFolder() {
  const std::string dir = "/tmp/tesvari-bad-input-shader-cache";
  ::mkdir(dir.c_str(), 0755);
  if (::geteuid() == 0) {
    EXPECT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0) << dir;
  }
  return dir;
}

// A game started by StartGame; FinishGame waits for it and reads what it reported.
struct StartedGame {
  pid_t pid = -1;
  std::chrono::steady_clock::time_point started;
  fs::path keysFile, outFile, errFile, xauth;
};

// Starts the replay in the folder with the key script, unpaced, as the unprivileged user when
// we are root.
StartedGame StartGame(const GameFolder& folder, const std::string& keys,
                      const std::vector<std::string>& extraEnv = {}) {
  StartedGame game;
  game.keysFile = fs::path(folder.dir()).parent_path() /
                  (folder.dir().filename().string() + ".keys");
  WriteAll(game.keysFile, keys);
  game.outFile = game.keysFile.string() + ".out";
  game.errFile = game.keysFile.string() + ".err";
  const std::string shaderCache = ShaderCacheFolder();

  // The X server's cookie, readable by the player.
  if (const char* x = std::getenv("XAUTHORITY")) {
    game.xauth = game.keysFile.string() + ".xauth";
    std::error_code ec;
    fs::copy_file(x, game.xauth, fs::copy_options::overwrite_existing, ec);
    if (ec) game.xauth.clear();
  }
  if (::geteuid() == 0) {
    EXPECT_EQ(::chown(game.keysFile.c_str(), kNobody, kNobody), 0) << game.keysFile;
    if (!game.xauth.empty()) {
      EXPECT_EQ(::chown(game.xauth.c_str(), kNobody, kNobody), 0) << game.xauth;
    }
  }

  game.started = std::chrono::steady_clock::now();
  game.pid = ::fork();
  if (game.pid == 0) {
    const int out = ::open(game.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(game.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) ::_exit(125);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0 || ::access(REPLAY_BIN, X_OK) != 0) {
        ::_exit(126);  // no other user here, or the build folder is closed to other users
      }
    }
    if (::chdir(folder.dir().c_str()) != 0) ::_exit(125);
    ::setenv("HOME", folder.dir().c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("MESA_SHADER_CACHE_DIR", shaderCache.c_str(), 1);
    DrawInTheGamesOwnThread();
    if (!game.xauth.empty()) ::setenv("XAUTHORITY", game.xauth.c_str(), 1);
    for (const std::string& e : extraEnv) ::putenv(const_cast<char*>(e.c_str()));
    const std::string frames = std::to_string(kFrameLimit);
    const std::string keysArg = game.keysFile.string();
    // These runs are judged by their files, frames and messages: with no shot, no frame is
    // rasterized (every GL call is still made, and checked where the build checks them).
    ::execl(REPLAY_BIN, REPLAY_BIN, "--seed", "7", "--frames", frames.c_str(), "--keys",
            keysArg.c_str(), "--report", "--shots-only", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return game;
}

// Waits for the game, killing it if it has not ended within the time limit.
GameRun FinishGame(const StartedGame& game) {
  GameRun run;
  if (game.pid < 0) return run;
  run.started = true;

  // A hang guard, not a speed test: the road takes a few seconds even on a loaded machine.
  // Counted from the game's start, so that games waited for one after the other get no more.
  const auto deadline = game.started + std::chrono::seconds(180);
  int wstatus = 0;
  for (;;) {
    const pid_t done = ::waitpid(game.pid, &wstatus, WNOHANG);
    if (done == game.pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(game.pid, SIGKILL);
      ::waitpid(game.pid, &wstatus, 0);
      run.output = "killed after the time limit\n";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (run.output.empty()) run.finished = true;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  const std::string report = ReadAll(game.outFile);
  run.frames = ParseReport(report);
  run.output += report + ReadAll(game.errFile);
  fs::remove(game.keysFile);
  fs::remove(game.outFile);
  fs::remove(game.errFile);
  if (!game.xauth.empty()) fs::remove(game.xauth);
  return run;
}

GameRun RunGame(const GameFolder& folder, const std::string& keys,
                const std::vector<std::string>& extraEnv = {}) {
  return FinishGame(StartGame(folder, keys, extraEnv));
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (xvfb-run)";
    ASSERT_FALSE(folder.dir().empty()) << "no scratch folder";
  }

  void LinkData() { fs::create_directory_symlink(DATA_DIR, folder / "dataQV"); }

  // Plays the whole road and checks that it ended by Escape on the title, normally.
  void PlayRoad(const std::vector<std::string>& env = {}) {
    folder.GiveToPlayer();
    const GameRun run = RunGame(folder, kRetireRoad, env);
    ASSERT_TRUE(run.started);
    if (run.status == 126) GTEST_SKIP() << kNoPlayer;
    EXPECT_TRUE(run.finished) << "the game hung\n" << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    // Ended by Escape on the title after the race, not by the frame limit: the screens ran
    // exactly the frames of the road.
    EXPECT_EQ(run.frames, kRoadFrames) << run.output;
  }

  // The ranking the game leaves behind must be this block, whole.
  void ExpectRanking(const std::string& block) {
    const std::string bytes = ReadAll(folder / "TimeRanking.tr");
    ASSERT_EQ(bytes.size(), 720u);
    EXPECT_TRUE(bytes == block) << "the ranking file differs from what it must hold";
  }

  GameFolder folder;
};

// ---- The data folder ------------------------------------------------------------------------

TEST_F(BadInput, NoDataFolderAtAll) {
  PlayRoad();
  // Leaving the result created the ranking: thirty empty places.
  ExpectRanking(EmptyRanking());
  EXPECT_EQ(fs::file_size(folder / "excd.ex"), 3600u);
}

// The data folder's files with their own names but damaged contents, as one table: every file
// empty, every file random bytes, and every file the right signature followed by random bytes
// (so that each reader gets past its first check).
TEST_F(BadInput, DamagedDataFiles) {
  struct Case {
    const char* name;
    int kind;  // 0 empty, 1 random, 2 signature then random
  };
  const Case cases[] = {{"every file empty", 0}, {"every file random", 1},
                        {"signatures then random", 2}};
  // The three games run side by side, each in a folder of its own.
  std::vector<std::unique_ptr<GameFolder>> folders;
  std::vector<StartedGame> games;
  for (const Case& c : cases) {
    folders.push_back(std::make_unique<GameFolder>());
    const GameFolder& caseFolder = *folders.back();
    fs::create_directory(caseFolder / "dataQV");
    std::mt19937 random(1234);
    for (const std::string& name : DataFileNames()) {
      std::string bytes;
      if (c.kind == 2) {
        const std::string ext = fs::path(name).extension().string();
        if (ext == ".png") bytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        if (ext == ".wav") bytes = std::string("RIFF\xff\xff\0\0WAVEfmt \x10\0\0\0", 20);
        if (ext == ".mqo") bytes = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n";
      }
      if (c.kind != 0) {
        const size_t size = 1 + random() % 8192;
        while (bytes.size() < size) bytes += static_cast<char>(random() & 0xff);
      }
      WriteAll(caseFolder / "dataQV" / name, bytes);
    }
    caseFolder.GiveToPlayer();
    games.push_back(StartGame(caseFolder, kRetireRoad));
  }
  for (size_t i = 0; i < games.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const GameRun run = FinishGame(games[i]);
    if (run.status == 126) GTEST_SKIP() << kNoPlayer;
    EXPECT_TRUE(run.finished) << "the game hung\n" << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.frames, kRoadFrames) << run.output;
    EXPECT_EQ(ReadAll(*folders[i] / "TimeRanking.tr"), EmptyRanking());
  }
}

// ---- The ranking file -----------------------------------------------------------------------

TEST_F(BadInput, StoredTimesSurviveARetirement) {
  WriteAll(folder / "TimeRanking.tr", StoredRanking());
  PlayRoad();
  // A retirement stores nothing but the file is written: the same block, tail slots included.
  ExpectRanking(StoredRanking());
}

TEST_F(BadInput, ReadOnlyRankingFileIsLeftAsItIs) {
  WriteAll(folder / "TimeRanking.tr", StoredRanking());
  folder.GiveToPlayer();
  ASSERT_EQ(::chmod((folder / "TimeRanking.tr").c_str(), 0444), 0);
  const ino_t before = Inode(folder / "TimeRanking.tr");
  PlayRoad();
  ExpectRanking(StoredRanking());
  // Not replaced by another file either: a read-only ranking stays the very same file.
  EXPECT_EQ(Inode(folder / "TimeRanking.tr"), before);
  EXPECT_EQ(Mode(folder / "TimeRanking.tr"), 0444u);
}

TEST_F(BadInput, RankingFileThatIsAFolder) {
  fs::create_directory(folder / "TimeRanking.tr");
  WriteAll(folder / "TimeRanking.tr" / "inside", "kept");
  PlayRoad();
  EXPECT_TRUE(fs::is_directory(folder / "TimeRanking.tr"));
  EXPECT_EQ(ReadAll(folder / "TimeRanking.tr" / "inside"), "kept");
}

// One byte too long: the first 720 bytes are the ranking, and it is written back whole.
TEST_F(BadInput, RankingFileOneByteLong) {
  WriteAll(folder / "TimeRanking.tr", StoredRanking() + "\x5a");
  PlayRoad();
  ExpectRanking(StoredRanking());
}

// One byte short: not a ranking the game can read, so it starts from thirty empty places and
// leaving the result writes a whole block in its place, never a mix of file and memory.
TEST_F(BadInput, RankingFileOneByteShort) {
  WriteAll(folder / "TimeRanking.tr", StoredRanking().substr(0, 719));
  PlayRoad();
  ExpectRanking(EmptyRanking());
}

// ---- The ball layout file, the working directory, sound ------------------------------------

TEST_F(BadInput, BallLayoutFileThatIsAFolder) {
  fs::create_directory(folder / "excd.ex");
  WriteAll(folder / "TimeRanking.tr", StoredRanking());
  PlayRoad();
  EXPECT_TRUE(fs::is_directory(folder / "excd.ex"));
  ExpectRanking(StoredRanking());
}

// Nothing can be created in the folder; the ranking file itself stays writable, as on a share
// whose folder is locked but whose ranking is open to all.
TEST_F(BadInput, ReadOnlyWorkingDirectory) {
  LinkData();
  WriteAll(folder / "TimeRanking.tr", StoredRanking());
  folder.GiveToPlayer();
  ASSERT_EQ(::chmod((folder / "TimeRanking.tr").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.dir().c_str(), 0555), 0);
  PlayRoad();
  ExpectRanking(StoredRanking());
  EXPECT_FALSE(fs::exists(folder / "excd.ex"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.dir())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"TimeRanking.tr", "dataQV"}));
}

// These machines have no sound card: every run above is already the game without a sound
// device. Here OpenAL gets a device that plays into nothing, so the sound path runs whole.
TEST_F(BadInput, SoundDeviceThatPlaysIntoNothing) {
  LinkData();
  PlayRoad({"ALSOFT_DRIVERS=null"});
  ExpectRanking(EmptyRanking());
}

// ---- Odd files where the game's files should be ---------------------------------------------

// Starts the road in a folder of its own, prepared for the case; FinishGame gives the run,
// which must end normally on the road's frames.
StartedGame StartIn(const GameFolder& folder) {
  folder.GiveToPlayer();
  return StartGame(folder, kRetireRoad);
}

#define EXPECT_ROAD_PLAYED(run)                                         \
  do {                                                                  \
    if ((run).status == 126) GTEST_SKIP() << kNoPlayer;                 \
    EXPECT_TRUE((run).finished) << "the game hung\n" << (run).output;   \
    EXPECT_EQ((run).status, 0) << (run).output;                         \
    EXPECT_EQ((run).frames, kRoadFrames) << (run).output;               \
  } while (0)

bool IsFifo(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A FIFO where a file should be would hang the game in its open (start-up, the title's
// re-read, the race end, the race set-up): each is taken for a missing or unwritable file.
TEST(OddFiles, FifosInPlaceOfTheGamesFiles) {
  struct Case {
    const char* what;
    std::vector<std::string> fifos;  // relative to the folder
    bool dataFolder;                 // dataQV/ holds FIFOs of every data file's name
  };
  const Case cases[] = {
      {"the ranking a FIFO", {"TimeRanking.tr"}, false},
      {"the ball layout and the ranking's lock FIFOs", {"excd.ex", "TimeRanking.tr.lock"}, false},
      {"every data file a FIFO", {}, true},
  };
  // The games run side by side, each in a folder of its own.
  std::vector<std::unique_ptr<GameFolder>> folders;
  for (const Case& c : cases) {
    folders.push_back(std::make_unique<GameFolder>());
    const GameFolder& folder = *folders.back();
    if (c.dataFolder) {
      fs::create_directory(folder / "dataQV");
      for (const std::string& name : DataFileNames()) {
        ASSERT_EQ(::mkfifo((folder / "dataQV" / name).c_str(), 0666), 0);
      }
    } else {
      fs::create_directory_symlink(DATA_DIR, folder / "dataQV");
    }
    for (const std::string& name : c.fifos) ASSERT_EQ(::mkfifo((folder / name).c_str(), 0666), 0);
    if (!fs::exists(folder / "TimeRanking.tr")) WriteAll(folder / "TimeRanking.tr", StoredRanking());
  }
  std::vector<StartedGame> games;
  for (const auto& folder : folders) games.push_back(StartIn(*folder));
  for (size_t i = 0; i < games.size(); ++i) {
    const Case& c = cases[i];
    const GameFolder& folder = *folders[i];
    SCOPED_TRACE(c.what);
    const GameRun run = FinishGame(games[i]);
    EXPECT_ROAD_PLAYED(run);
    for (const std::string& name : c.fifos) EXPECT_TRUE(IsFifo(folder / name)) << name;
    if (!IsFifo(folder / "TimeRanking.tr")) {
      EXPECT_EQ(ReadAll(folder / "TimeRanking.tr"), StoredRanking());
    }
  }
}

// Links where the game writes: the layout replaces a link (never writing into the player's
// other file), the ranking is stored into the shared file a link leads to (the link stays), a
// link into a share that is not mounted is left alone.
TEST(OddFiles, LinksInPlaceOfTheGamesFiles) {
  struct Case {
    const char* what;
    const char* layoutTarget;   // "excd.ex" links here, or nullptr
    const char* rankingTarget;  // "TimeRanking.tr" links here, or nullptr
    bool shareMounted;
  };
  const Case cases[] = {
      {"the layout a link to another file", "notes.txt", nullptr, true},
      {"the ranking a link into a share", nullptr, "share/TimeRanking.tr", true},
      {"the ranking a link into a share that is not mounted", nullptr, "share/TimeRanking.tr",
       false},
  };
  // The games run side by side, each in a folder of its own.
  std::vector<std::unique_ptr<GameFolder>> folders;
  std::vector<StartedGame> games;
  for (const Case& c : cases) {
    folders.push_back(std::make_unique<GameFolder>());
    const GameFolder& folder = *folders.back();
    fs::create_directory_symlink(DATA_DIR, folder / "dataQV");
    WriteAll(folder / "notes.txt", "the player's own notes");
    if (c.layoutTarget != nullptr) fs::create_symlink(c.layoutTarget, folder / "excd.ex");
    if (c.rankingTarget != nullptr) {
      fs::create_symlink(c.rankingTarget, folder / "TimeRanking.tr");
      if (c.shareMounted) {
        fs::create_directory(folder / "share");
        WriteAll(folder / "share" / "TimeRanking.tr", StoredRanking());
      }
    } else {
      WriteAll(folder / "TimeRanking.tr", StoredRanking());
    }
    games.push_back(StartIn(folder));
  }
  for (size_t i = 0; i < games.size(); ++i) {
    const Case& c = cases[i];
    const GameFolder& folder = *folders[i];
    SCOPED_TRACE(c.what);
    const GameRun run = FinishGame(games[i]);
    EXPECT_ROAD_PLAYED(run);
    EXPECT_EQ(ReadAll(folder / "notes.txt"), "the player's own notes");
    EXPECT_EQ(fs::is_symlink(folder / "excd.ex"), false);
    EXPECT_EQ(fs::file_size(folder / "excd.ex"), 3600u);
    if (c.rankingTarget != nullptr) {
      EXPECT_TRUE(fs::is_symlink(folder / "TimeRanking.tr"));
      EXPECT_EQ(fs::exists(folder / "share"), c.shareMounted);
      if (c.shareMounted) {
        EXPECT_EQ(ReadAll(folder / "share" / "TimeRanking.tr"), StoredRanking());
        EXPECT_TRUE(fs::exists(folder / "share" / "TimeRanking.tr.lock"));
      }
    } else {
      EXPECT_EQ(ReadAll(folder / "TimeRanking.tr"), StoredRanking());
    }
  }
}

// Another game holds the ranking's lock and is stopped: the result is left on Backspace as
// always, the title runs on, and on quitting the game waits a bounded time, then stores the
// file anyway and says so in one line.
TEST(OddFiles, ALockHeldByAStoppedGame) {
  GameFolder folder;
  fs::create_directory_symlink(DATA_DIR, folder / "dataQV");
  WriteAll(folder / "TimeRanking.tr", StoredRanking());
  WriteAll(folder / "TimeRanking.tr.lock", "");
  folder.GiveToPlayer();
  const pid_t holder = StartStoppedLockHolder((folder / "TimeRanking.tr.lock").string());
  ASSERT_GT(holder, 0) << "the holder could not take the lock";
  const GameRun run = RunGame(folder, kRetireRoad);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_ROAD_PLAYED(run);
  EXPECT_EQ(ReadAll(folder / "TimeRanking.tr"), StoredRanking());
  EXPECT_NE(run.output.find("without the lock"), std::string::npos) << run.output;
}

// ---- Storing a finished race's time --------------------------------------------------------

// Stores one time with the game's own storing code (the tool the shared-ranking tests use),
// as the player the game runs as; returns its exit status.
int StoreTime(const GameFolder& folder, const char* code, const char* time) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 ||
                             ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                             ::setresuid(kNobody, kNobody, kNobody) != 0 ||
                             ::access(STORE_TIMES_BIN, X_OK) != 0)) {
      ::_exit(126);
    }
    if (::chdir(folder.dir().c_str()) != 0) ::_exit(125);
    ::execl(STORE_TIMES_BIN, STORE_TIMES_BIN, "TimeRanking.tr", code, time,
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// Where the ranking file can be written, a finished race's time is stored; where it cannot,
// the file is untouched. The time 45.5 goes between 41.5 and 52.0, and the empty place 30
// is pushed out into slot 30 (slot 30's old content into 31).
TEST(StoringATime, WhereverTheFileCanBeWritten) {
  const std::string withTime = WithSlot(
      RankingBlock({{38.25, 3}, {40.5, 2}, {41.5, 2}, {45.5, 4}, {52.0, 26}, {61.75, 1}}, 77.5,
                   9),
      30, 99999.0, 30);
  struct Case {
    const char* name;
    mode_t fileMode;
    mode_t dirMode;
    bool stored;
  };
  const Case cases[] = {
      {"plain folder", 0644, 0755, true},
      {"read-only folder, writable file", 0666, 0555, true},
      {"read-only file", 0444, 0755, false},
      {"read-only file in a read-only folder", 0444, 0555, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder folder;
    WriteAll(folder / "TimeRanking.tr", StoredRanking());
    folder.GiveToPlayer();
    ASSERT_EQ(::chmod((folder / "TimeRanking.tr").c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(folder.dir().c_str(), c.dirMode), 0);
    const int status = StoreTime(folder, "4", "45.5");
    if (status == 126) GTEST_SKIP() << kNoPlayer;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(folder / "TimeRanking.tr"), c.stored ? withTime : StoredRanking());
    EXPECT_EQ(Mode(folder / "TimeRanking.tr"), c.fileMode);
  }
}

}  // namespace
