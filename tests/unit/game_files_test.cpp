// game_files_test.cpp -- the game's own files where the folder holds something odd: FIFOs,
// links, a held lock, a folder that refuses new files, another user's file, temporaries of
// killed stores. The game must never block, never write through a link it does not mean, and
// never lose or overwrite a stored time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "needs.h"
#include "files/files.h"
#include "files/file_lock.h"
#include "ranking/ranking.h"
#include "ranking/ranking_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Every time in these tests is player B's.
constexpr int32_t kB = 2;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool IsFifo(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

struct stat StatOf(const std::string& path) {
  struct stat st = {};
  ::stat(path.c_str(), &st);
  return st;
}

// Runs f in a child that has become user 65534; returns its exit status, or 126 when that user
// cannot be switched to. As an ordinary user, f simply runs in the child.
template <typename F>
int AsOtherUser(F f) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    ::_exit(f() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tesvari-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/TimeRanking.tr";
  }
  void TearDown() override {
    ::chmod(dir.c_str(), 0755);
    fs::remove_all(dir);
  }
  std::string dir, path;
};

// ---- Only regular files ---------------------------------------------------------------------

// A FIFO, a device or a folder where the ranking or the layout should be: reading finds no file
// (and does not wait for a writer); the ranking is left as it is; the layout, written as a new
// file, replaces a link but never a FIFO or a folder, and never writes into what a link leads to.
TEST_F(GameFiles, AnythingButARegularFileIsMissingForReadingAndNeverWrittenInto) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    bool isLink;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }, false},
      {"a link to a FIFO",
       [](const std::string& p) {
         ASSERT_EQ(::mkfifo((p + ".fifo").c_str(), 0666), 0);
         ASSERT_EQ(::symlink((p + ".fifo").c_str(), p.c_str()), 0);
       },
       true},
      {"a link to a device",
       [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }, true},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir + "/TimeRanking.tr";
    c.make(file);
    const struct stat before = StatOf(file);  // what the name leads to
    TimeRanking r = RankingOf({40.0}, kB);
    EXPECT_FALSE(ReadRanking(r, file.c_str()));
    EXPECT_EQ(r.rankTime[0], 40.0);
    EXPECT_FALSE(WriteRanking(r, file.c_str()));
    EXPECT_EQ(StatOf(file).st_ino, before.st_ino);
    EXPECT_EQ(StatOf(file).st_mode, before.st_mode);
    EXPECT_EQ(IsLink(file), c.isLink);

    EXPECT_EQ(files::StoreFile(file, &r, sizeof r), c.isLink) << "as the ball layout";
    if (c.isLink) {
      EXPECT_EQ(ReadAll(file), BytesOf(r)) << "the link is replaced by the file";
      EXPECT_TRUE(!fs::exists(file + ".fifo") || IsFifo(file + ".fifo")) << "its target stays";
    } else {
      EXPECT_EQ(StatOf(file).st_ino, before.st_ino);
      EXPECT_EQ(StatOf(file).st_mode, before.st_mode);
    }
    fs::remove_all(file);
    fs::remove_all(file + ".fifo");
  }
  // The game's own reader of the shared file stores nothing into a FIFO either.
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  ::RankingFile file(path);
  EXPECT_FALSE(file.Read());
  file.Hold(41.0, 3);
  file.Store();
  EXPECT_FALSE(file.waiting());
  EXPECT_TRUE(IsFifo(path));
}

// ---- Writes go where the player means -------------------------------------------------------

TEST_F(GameFiles, TheBallLayoutReplacesALinkAndLeavesItsTargetAlone) {
  const std::string victim = dir + "/notes.txt";
  WriteAll(victim, "the player's own notes");
  const std::string layout = dir + "/excd.ex";
  ASSERT_EQ(::symlink(victim.c_str(), layout.c_str()), 0);
  const std::string bytes(3600, '\x11');
  ASSERT_TRUE(files::StoreFile(layout, bytes.data(), bytes.size()));
  EXPECT_FALSE(IsLink(layout));
  EXPECT_EQ(ReadAll(layout), bytes);
  EXPECT_EQ(ReadAll(victim), "the player's own notes");
}

// A ranking linked into a share: the time goes into the shared file, the link stays, and the
// lock is taken beside the shared file, where the other PCs take it.
TEST_F(GameFiles, ALinkedRankingIsStoredBesideItsTarget) {
  const std::string share = dir + "/share";
  fs::create_directory(share);
  WriteAll(share + "/TimeRanking.tr", BytesOf(RankingOf({40.0, 50.0}, kB)));
  ASSERT_EQ(::symlink("share/TimeRanking.tr", path.c_str()), 0);

  ::RankingFile file(path);
  ASSERT_TRUE(file.Read());
  file.Hold(45.0, kB);
  file.Store();
  EXPECT_FALSE(file.waiting());
  EXPECT_TRUE(IsLink(path));
  EXPECT_EQ(ReadAll(share + "/TimeRanking.tr"), BytesOf(RankingOf({40.0, 45.0, 50.0}, kB)));
  EXPECT_TRUE(fs::exists(share + "/TimeRanking.tr.lock"));
  EXPECT_FALSE(fs::exists(dir + "/TimeRanking.tr.lock"));

  // The lock beside the shared file is the one that counts: held there, the time waits.
  files::FileLock other;
  ASSERT_EQ(other.TryLock(share + "/TimeRanking.tr.lock"), files::FileLock::kLocked);
  file.Hold(46.0, kB);
  file.Store();
  EXPECT_TRUE(file.waiting());
}

// A link into a share that is not mounted: nothing is created, the time stays in the table and
// waits; once the share is there, the next frame stores it.
TEST_F(GameFiles, ADanglingLinkIsLeftAloneAndTheTimeWaitsForTheShare) {
  const std::string share = dir + "/share";
  ASSERT_EQ(::symlink("share/TimeRanking.tr", path.c_str()), 0);
  ::RankingFile file(path);
  EXPECT_FALSE(file.Read());
  EXPECT_EQ(file.Hold(45.0, kB).slot, 0);
  file.Store();
  EXPECT_TRUE(file.waiting());
  EXPECT_TRUE(IsLink(path));
  EXPECT_FALSE(fs::exists(share));
  EXPECT_EQ(PlacesOf(file.board()), (Places{{45.0, kB}})) << "the board still shows the time";

  fs::create_directory(share);  // the share is mounted
  WriteAll(share + "/TimeRanking.tr", BytesOf(RankingOf({40.0}, kB)));
  file.RetryWaiting();
  EXPECT_FALSE(file.waiting());
  EXPECT_EQ(ReadAll(share + "/TimeRanking.tr"), BytesOf(RankingOf({40.0, 45.0}, kB)));
  EXPECT_TRUE(IsLink(path));
}

// ---- A time is never lost, storing never freezes the game -----------------------------------

// Another game holds the lock: the time waits, shows on the board after every re-read, and is
// merged with what the other game stored once the lock is free.
TEST_F(GameFiles, AHeldLockLetsTheTimeWaitUntilItIsFree) {
  WriteAll(path, BytesOf(RankingOf({40.0, 50.0}, kB)));
  files::FileLock other;
  ASSERT_EQ(other.TryLock(path + ".lock"), files::FileLock::kLocked);

  ::RankingFile file(path);
  ASSERT_TRUE(file.Read());
  file.Hold(45.0, kB);
  file.Store();
  EXPECT_TRUE(file.waiting());
  EXPECT_EQ(ReadAll(path), BytesOf(RankingOf({40.0, 50.0}, kB))) << "never written without the lock";

  // The other game stores its time meanwhile; the title re-reads the file.
  WriteAll(path, BytesOf(RankingOf({40.0, 42.0, 50.0}, kB)));
  ASSERT_TRUE(file.Read());
  EXPECT_EQ(BytesOf(file.board()), BytesOf(RankingOf({40.0, 42.0, 45.0, 50.0}, kB)));
  file.RetryWaiting();
  EXPECT_TRUE(file.waiting());

  other.Unlock();
  file.RetryWaiting();
  EXPECT_FALSE(file.waiting());
  EXPECT_EQ(ReadAll(path), BytesOf(RankingOf({40.0, 42.0, 45.0, 50.0}, kB)));
}

// Quitting with the lock still held: a bounded wait, then the time is stored as builds without
// the lock store it, and one line says so. The game's own bound: a shorter one would leave a busy
// machine too little time for the store after the lock's wait.
TEST_F(GameFiles, QuittingWithTheLockHeldStoresAfterABoundedWaitAndSaysSo) {
  files::FileLock other;
  ASSERT_EQ(other.TryLock(path + ".lock"), files::FileLock::kLocked);
  ::RankingFile file(path);
  file.Hold(45.0, kB);
  file.Store();
  ASSERT_TRUE(file.waiting());
  ::testing::internal::CaptureStderr();
  file.FinishWaiting();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(file.waiting());
  EXPECT_EQ(ReadAll(path), BytesOf(RankingOf({45.0}, kB)));
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("without the lock"), std::string::npos) << said;
}

// In place, the 720 bytes are written over the old ones: a store that stops half-way (here a
// disk that fills up) never leaves a short or empty ranking behind.
TEST_F(GameFiles, WritingInPlaceNeverCutsTheFileFirst) {
  const std::string old = BytesOf(RankingOf({40.0, 50.0}, kB));
  WriteAll(path, old + "x");  // one byte too long: cut back to the block once written
  const TimeRanking fresh = RankingOf({30.0, 40.0, 50.0}, kB);
  ASSERT_TRUE(files::OverwriteInPlace(path, &fresh, sizeof fresh));
  EXPECT_EQ(ReadAll(path), BytesOf(fresh));

  WriteAll(path, old);
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = files::OverwriteInPlace(path, &fresh, sizeof fresh);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(written);
  const std::string left = ReadAll(path);
  ASSERT_EQ(left.size(), 720u);
  EXPECT_EQ(left.substr(100), old.substr(100));
}

// Who may replace the file: where the new file would not keep the shared file's owner and
// group, or the folder refuses (no new files, sticky), the file is written in place instead, and
// the time is stored either way.
TEST_F(GameFiles, AnotherUsersRankingKeepsItsOwnerAndGroup) {
  SKIP_UNLESS_ROOT();
  struct Case {
    const char* what;
    mode_t dirMode;
    uid_t fileOwner;
  };
  const Case cases[] = {
      {"plain folder, file of root", 0777, 0},
      {"sticky folder, file of root", 01777, 0},
      {"folder that takes no new files, file of root", 0555, 0},
      {"plain folder, the writer's own file", 0777, 65534},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    fs::remove_all(path + ".d");  // each case a game of its own, with no journal before it
    WriteAll(path, BytesOf(RankingOf({40.0}, kB)));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.dirMode), 0);
    const struct stat before = StatOf(path);
    const std::string file = path;
    const int status = AsOtherUser([&] {
      ::RankingFile ranking(file);
      ranking.Read();
      ranking.Hold(45.0, kB);
      ranking.Store();
      return !ranking.waiting();
    });
    ASSERT_NE(status, 126) << "cannot become user 65534";
    EXPECT_EQ(status, 0);
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(ReadAll(path), BytesOf(RankingOf({40.0, 45.0}, kB)));
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (c.fileOwner == 0) {
      EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    }
  }
}

// Temporaries of stores that were killed are removed when storing; a fresh one (a store going
// on right now) and every name that is not of the game's exact pattern are kept: a player's own
// ".BACKUP", ".Backup" or ".2024v1", and the temporaries of older builds, whose pattern a
// player's names may share.
TEST_F(GameFiles, StaleTemporariesOfKilledStoresAreRemoved) {
  struct Case {
    const char* name;
    bool old;
    bool removed;
  };
  const Case cases[] = {
      {"TimeRanking.tr.tesvari-a1B2c3", true, true},
      {"TimeRanking.tr.tesvari-ZZZZZZ", true, true},
      {"TimeRanking.tr.tesvari-Q9x8w7", false, false},  // being written right now
      {"TimeRanking.tr.backup", true, false},           // names a player chose
      {"TimeRanking.tr.BACKUP", true, false},
      {"TimeRanking.tr.Backup", true, false},
      {"TimeRanking.tr.2024v1", true, false},
      {"TimeRanking.tr.a1B2c3", true, false},
      {"TimeRanking.tr.lock", true, false},
      {"TimeRanking.tr.tesvari-a1B2c3d", true, false},
      {"TimeRanking.tr.tesvari-a1B2c", true, false},
      {"TimeRanking.tr.tesvari-a1B_c3", true, false},
      {"OtherFile.tr.tesvari-a1B2c3", true, false},
  };
  for (const Case& c : cases) {
    const std::string file = dir + "/" + c.name;
    WriteAll(file, "half");
    if (c.old) {
      const struct timespec times[2] = {{std::time(nullptr) - 3600, 0},
                                        {std::time(nullptr) - 3600, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
  }
  ASSERT_TRUE(WriteRanking(RankingOf({40.0}, kB), path.c_str()));
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(dir + "/" + c.name), !c.removed) << c.name;
  }
}

}  // namespace
