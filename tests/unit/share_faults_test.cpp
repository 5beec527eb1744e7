// share_faults_test.cpp -- a finished time is in the ranking, or waiting, or kept in a rescue
// file that one line names, whatever the journal folder, the disk, other users or the share do:
// journals that sort before the game's own, a journal folder that is a link or cannot be listed,
// two users in one sticky folder, a full disk, a share that goes away.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
#include "files/paths.h"
#include "files/folder.h"
#include "ranking/ranking.h"
#include "ranking/ranking_file.h"
#include "ranking/ranking_journal.h"
#include "ranking/ranking_rescue.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

mode_t ModeOf(const std::string& path) {
  struct stat st = {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A game that finishes a race with time t and leaves the result, as the game does.
void StoreAsAGame(RankingFile& game, double t, int32_t code) {
  game.Read();
  game.Hold(t, code);
  game.Store();
}

// What f prints on stderr.
template <typename F>
std::string StderrOf(F f) {
  ::testing::internal::CaptureStderr();
  f();
  return ::testing::internal::GetCapturedStderr();
}

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Runs f in a child that has become user uid (group uid too, umask 022): its exit status, or 126
// when the user cannot be switched to. Only root can switch; the callers skip otherwise.
template <typename F>
int AsUser(uid_t uid, F f) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
      ::_exit(126);
    }
    ::umask(022);
    ::_exit(f());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

constexpr char kNeedsRoot[] =
    "root (to switch users or mount a small file system); CI runs the tests as root";

class ShareFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tesvari-faults-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/TimeRanking.tr";
    journals = path + ".d";
    // Rescue files go into a player folder of this test's own.
    player = dir + "/player";
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old != nullptr) oldDataHome = old;
    hadDataHome = old != nullptr;
    ::setenv("XDG_DATA_HOME", player.c_str(), 1);
  }
  void TearDown() override {
    if (hadDataHome) {
      ::setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    if (fs::exists(journals)) ::chmod(journals.c_str(), 0755);
    fs::remove_all(dir, ec);
  }

  std::vector<std::string> RescueFiles() const {
    std::vector<std::string> out;
    for (const std::string& name : Names(player + "/tesvari")) {
      out.push_back(player + "/tesvari/" + name);
    }
    return out;
  }

  std::string dir, path, journals, player, mounted;
  std::string oldDataHome;
  bool hadDataHome = false;
};

// ---- The journals are a help, never a dependency --------------------------------------------

// Many journals of other games come before this game's own, by name and by time of writing
// (another PC's clock runs ahead): whatever their number, the game's own time goes into the file.
TEST_F(ShareFaults, JournalsAheadOfTheGamesOwnNeverHideItsTime) {
  fs::create_directory(journals);
  const struct timespec tomorrow[2] = {{std::time(nullptr) + 86400, 0},
                                       {std::time(nullptr) + 86400, 0}};
  for (int i = 0; i < 300; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/0000-other-%04d.tj", journals.c_str(), i);
    const StoredTime s = {500.0 + i, 7, 0};
    WriteAll(name, EncodeJournal({s}));
    ASSERT_EQ(::utimensat(AT_FDCWD, name, tomorrow, 0), 0);
  }
  WriteAll(path, BytesOf(RankingOf({{40.0, 1}})));
  RankingFile game(path);
  StoreAsAGame(game, 45.0, 2);
  EXPECT_FALSE(game.waiting());
  const Places stored = FilePlaces(path);
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(stored[1], (std::pair<double, int32_t>{45.0, 2}));
}

// Times no race can give (shorter than the car can cover the course, damage) never place.
TEST_F(ShareFaults, JournalTimesNoRaceCanGiveAreIgnored) {
  fs::create_directory(journals);
  const std::vector<StoredTime> times = {
      {4.9e-324, 3, 0}, {1.0, 3, 0}, {8.99, 3, 0}, {9.0, 3, 0}, {45.0, 3, 0}};
  WriteAll(journals + "/other.tj", EncodeJournal(times));
  RankingFile game(path);
  game.Read();
  EXPECT_EQ(PlacesOf(game.board()), (Places{{9.0, 3}, {45.0, 3}}));
}

// A journal folder that is a link (here to another folder of the player's) is neither read nor
// written: nothing lands where it leads, and the time still goes into the file.
TEST_F(ShareFaults, AJournalFolderThatIsALinkIsNeverFollowed) {
  const std::string elsewhere = dir + "/elsewhere";
  fs::create_directory(elsewhere);
  WriteAll(elsewhere + "/notes.tj", EncodeJournal({{41.0, 5, 0}}));
  ASSERT_EQ(::symlink(elsewhere.c_str(), journals.c_str()), 0);

  RankingFile game(path);
  StoreAsAGame(game, 45.0, 2);
  EXPECT_FALSE(game.waiting());
  EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"notes.tj"});
  EXPECT_EQ(FilePlaces(path), (Places{{45.0, 2}})) << "the journal it leads to is not read";
  EXPECT_TRUE(fs::is_symlink(journals));
  EXPECT_TRUE(ReadJournals(journals).empty());
}

// A journal folder that may be written but not listed, stored into by another user: the time
// goes into the file all the same.
TEST_F(ShareFaults, AJournalFolderThatCannotBeListedHidesNoTime) {
  SKIP_UNLESS(::geteuid() == 0, kNeedsRoot);
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  WriteAll(path, BytesOf(RankingOf({{40.0, 1}})));
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  fs::create_directory(journals);
  ASSERT_EQ(::chmod(journals.c_str(), 0333), 0);
  const std::string file = path;
  const int status = AsUser(65534, [&] {
    RankingFile game(file);
    StoreAsAGame(game, 45.0, 2);
    return game.waiting() ? 1 : 0;
  });
  ASSERT_NE(status, 126) << "cannot become user 65534";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(FilePlaces(path), (Places{{40.0, 1}, {45.0, 2}}));
}

// ---- Several users in one shared folder ----------------------------------------------------

// The lock file takes the ranking's permission bits and the journal folder those of a folder
// others may write to, sticky, whatever the umask; in a folder of one's own they stay private.
TEST_F(ShareFaults, TheLockAndJournalFolderAreMadeForEveryUserOfTheFolder) {
  struct Case {
    const char* what;
    mode_t folderMode, rankingMode;
    mode_t lockMode, journalsMode;
  };
  const Case cases[] = {
      {"a sticky folder for all", 01777, 0666, 0666, 01777},
      {"a folder for a group", 0775, 0664, 0664, 01775},
      {"a folder of one's own", 0755, 0644, 0644, 0755},
  };
  const mode_t oldMask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir + "/" + std::to_string(c.folderMode);
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const std::string ranking = folder + "/TimeRanking.tr";
    WriteAll(ranking, BytesOf(RankingOf({{40.0, 1}})));
    ASSERT_EQ(::chmod(ranking.c_str(), c.rankingMode), 0);
    {
      RankingFile game(ranking);
      StoreAsAGame(game, 45.0, 2);
      EXPECT_FALSE(game.waiting());
    }
    EXPECT_EQ(ModeOf(ranking + ".lock"), c.lockMode);
    EXPECT_EQ(ModeOf(ranking + ".d"), c.journalsMode);
    EXPECT_EQ(FilePlaces(ranking), (Places{{40.0, 1}, {45.0, 2}}));
  }
  ::umask(oldMask);
}

// Two users store into one sticky shared folder. While the first one holds the lock, the
// second waits (it never stores without the lock, nor locks something else), keeps its journal
// beside the first one's, and stores once the lock is free: both times are in the file.
TEST_F(ShareFaults, TwoUsersInAStickyFolderBothStore) {
  SKIP_UNLESS(::geteuid() == 0, kNeedsRoot);
  constexpr uid_t kFirst = 65534, kSecond = 65533;
  ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
  WriteAll(path, BytesOf(RankingOf({{40.0, 1}})));
  ASSERT_EQ(::chown(path.c_str(), kFirst, kFirst), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  const std::string file = path;

  // The first user stores a time: the lock file and the journal folder are made.
  ASSERT_EQ(AsUser(kFirst, [&] {
              RankingFile game(file);
              StoreAsAGame(game, 45.0, 2);
              return game.waiting() ? 1 : 0;
            }),
            0);

  // The first user's game takes the lock again and is slow to write; the second user stores.
  int locked[2], release[2], tried[2], go[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  ASSERT_EQ(::pipe(tried), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    if (::setresgid(kFirst, kFirst, kFirst) != 0 || ::setresuid(kFirst, kFirst, kFirst) != 0) {
      ::_exit(126);
    }
    files::FileLock lock;
    const char ok = lock.TryLock(file + ".lock") == files::FileLock::kLocked ? 'y' : 'n';
    if (::write(locked[1], &ok, 1) != 1) ::_exit(1);
    char c;
    if (::read(release[0], &c, 1) != 1) ::_exit(1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(locked[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  const pid_t second = ::fork();
  if (second == 0) {
    ::_exit(AsUser(kSecond, [&] {
      RankingFile game(file);
      StoreAsAGame(game, 46.0, 3);
      const char waited = game.waiting() ? 'w' : 's';
      if (::write(tried[1], &waited, 1) != 1) return 1;
      char c;
      if (::read(go[0], &c, 1) != 1) return 1;
      for (int frame = 0; frame < 5000 && game.waiting(); ++frame) {
        ::usleep(1000);
        game.RetryWaiting();
      }
      return game.waiting() ? 2 : 0;
    }));
  }
  char waited = 0;
  ASSERT_EQ(::read(tried[0], &waited, 1), 1);
  EXPECT_EQ(waited, 'w') << "the second user stored while the first held the lock";
  EXPECT_EQ(FilePlaces(path), (Places{{40.0, 1}, {45.0, 2}})) << "written without the lock";
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  ::waitpid(holder, &status, 0);
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  ::waitpid(second, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {locked[0], locked[1], release[0], release[1], tried[0], tried[1], go[0], go[1]}) {
    ::close(fd);
  }
  EXPECT_EQ(FilePlaces(path), (Places{{40.0, 1}, {45.0, 2}, {46.0, 3}}));
  int theirs = 0;
  for (const std::string& name : Names(journals)) {
    struct stat st;
    if (::stat((journals + "/" + name).c_str(), &st) == 0) theirs |= st.st_uid == kSecond ? 2 : 1;
  }
  EXPECT_EQ(theirs, 3) << "each user keeps a journal in the folder";
}

// A lock file that an older build made for its user alone (0644): another user may not open it,
// so that user's time waits, as under a held lock, instead of being stored under some other
// lock that the first user's games do not take.
TEST_F(ShareFaults, ALockFileAnotherUserMayNotOpenCountsAsHeld) {
  SKIP_UNLESS(::geteuid() == 0, kNeedsRoot);
  ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
  const std::string before = BytesOf(RankingOf({{40.0, 1}}));
  WriteAll(path, before);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  WriteAll(path + ".lock", "");
  ASSERT_EQ(::chown((path + ".lock").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod((path + ".lock").c_str(), 0644), 0);
  const std::string file = path;
  const int status = AsUser(65533, [&] {
    RankingFile game(file);
    StoreAsAGame(game, 46.0, 3);
    return game.waiting() ? 0 : 1;
  });
  ASSERT_NE(status, 126) << "cannot become user 65533";
  EXPECT_EQ(status, 0) << "the time did not wait";
  EXPECT_EQ(ReadAll(path), before) << "stored without the lock";
}

// ---- Links, shared folders, rescue files -----------------------------------------------------

// Runs f as user uid with one more group and the given umask; 126 when that cannot be done.
template <typename F>
int AsMember(uid_t uid, gid_t group, mode_t mask, F f) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(1, &group) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
      ::_exit(126);
    }
    ::umask(mask);
    ::_exit(f());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Another local user plants "TimeRanking.tr" as a link to the player's notes in a sticky folder
// that everyone may write, and the player plays there: the kernel would not let the player's
// own open follow that link, and neither does the game. The notes and the folder they lie in
// stay exactly as they were, one line says why, and the finished time is kept in a rescue file.
// A link the player made there leads to the player's ranking elsewhere, as before, and its first
// store brings the rescued time in.
TEST_F(ShareFaults, AnotherUsersLinkInAStickyFolderAimsNoWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  const uid_t alice = 65534, mallory = 65533;
  const std::string shared = dir + "/shared", home = dir + "/alice";
  fs::create_directory(shared);
  fs::create_directory(home);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chown(home.c_str(), alice, alice), 0);
  const std::string notes = home + "/notes.txt";
  WriteAll(notes, std::string(2000, 'n'));
  WriteAll(notes + ".Draft2", "draft");
  ASSERT_EQ(::lchown(notes.c_str(), alice, alice), 0);
  ASSERT_EQ(::lchown((notes + ".Draft2").c_str(), alice, alice), 0);
  const struct timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (notes + ".Draft2").c_str(), old, 0), 0);
  const std::string link = shared + "/TimeRanking.tr";
  ASSERT_EQ(AsUser(mallory, [&] { return ::symlink(notes.c_str(), link.c_str()) == 0 ? 0 : 1; }),
            0);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  const int status = AsUser(alice, [&] {
    std::string said;
    {
      RankingFile game(link);
      said = StderrOf([&] { StoreAsAGame(game, 45.0, 2); });
      said += StderrOf([&] { game.FinishWaiting(); });
    }
    const bool named = said.find("another user") != std::string::npos;
    const bool rescued = said.find("45.00 s (B)") != std::string::npos;
    return named && rescued && Lines(said) == 1 ? 0 : 1;
  });
  ASSERT_NE(status, 126) << "cannot become user " << alice;
  EXPECT_EQ(status, 0) << "no line that names the link and keeps the time";
  EXPECT_EQ(ReadAll(notes), std::string(2000, 'n'));
  EXPECT_EQ(ReadAll(notes + ".Draft2"), "draft");
  EXPECT_EQ(Names(home), (std::vector<std::string>{"data", "notes.txt", "notes.txt.Draft2"}));

  // The player's own link there still leads to the player's ranking.
  fs::remove(link);
  const std::string own = home + "/TimeRanking.tr";
  WriteAll(own, BytesOf(RankingOf({})));
  ASSERT_EQ(::chown(own.c_str(), alice, alice), 0);
  ASSERT_EQ(AsUser(alice, [&] {
              if (::symlink(own.c_str(), link.c_str()) != 0) return 1;
              RankingFile game(link);
              StoreAsAGame(game, 46.0, 3);
              return game.waiting() ? 2 : 0;
            }),
            0);
  EXPECT_EQ(FilePlaces(own), (Places{{45.0, 2}, {46.0, 3}}));
}

// A group folder (set-group-ID, group-writable) whose first player has the umask 077: the
// ranking, its lock and the journal folder still take the folder's group and bits, so the next
// player of the group stores too, and no time goes to a rescue file.
TEST_F(ShareFaults, AGroupFolderStaysTheGroupsWhateverTheUmask) {
  if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  const gid_t group = 4242;
  const std::string shared = dir + "/group";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(::chown(shared.c_str(), 0, group), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
  const std::string ranking = shared + "/TimeRanking.tr";
  ::setenv("XDG_DATA_HOME", (dir + "/player").c_str(), 1);
  struct Player {
    uid_t uid;
    mode_t mask;
    double t;
  };
  for (const Player& p : {Player{65533, 077, 45.0}, Player{65532, 022, 44.0}}) {
    const int status = AsMember(p.uid, group, p.mask, [&] {
      RankingFile game(ranking);
      StoreAsAGame(game, p.t, 2);
      return game.waiting() ? 1 : 0;
    });
    ASSERT_NE(status, 126) << "cannot become user " << p.uid;
    EXPECT_EQ(status, 0) << "user " << p.uid << "'s time was not stored";
  }
  EXPECT_EQ(FilePlaces(ranking), (Places{{44.0, 2}, {45.0, 2}}));
  struct stat st = {};
  ASSERT_EQ(::stat(ranking.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  ASSERT_EQ(::stat((ranking + ".d").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_TRUE(st.st_mode & S_ISGID) << "the journal folder lost the set-group-ID bit";
  EXPECT_TRUE(RescueFiles().empty());
}

// Many rescue files of earlier games for one ranking: each store reads a few of them, so a store
// costs little however many there are, and the stores that follow bring in the rest, each
// time once.
TEST_F(ShareFaults, RescueFilesAreTakenAFewAStore) {
  const int files = 3 * kRescuesPerStore;
  const std::string folder = player + "/tesvari";
  fs::create_directories(folder);
  for (int i = 0; i < files; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "other-%02d.tj", i);
    WriteAll(folder + "/" + RescuePrefix(files::AbsolutePath(path)) + name,
             EncodeJournal({{50.0 + i, 4, 0}}));
  }
  WriteAll(path, BytesOf(RankingOf({{40.0, 1}})));
  RankingFile game(path);
  StoreAsAGame(game, 45.0, 2);
  EXPECT_EQ(CountEntries(RankingOf(FilePlaces(path))), 2 + kRescuesPerStore);
  EXPECT_EQ(RescueFiles().size(), static_cast<size_t>(files - kRescuesPerStore));
  for (int store = 0; store < 2; ++store) game.Store();  // retirements write the file
  EXPECT_EQ(CountEntries(RankingOf(FilePlaces(path))), 2 + files);
  EXPECT_TRUE(RescueFiles().empty());
}

// The player's data folder may be a link of the player's own (kept on another disk): rescue
// files go there.
TEST_F(ShareFaults, APlayersOwnLinkedDataFolderTakesTheRescue) {
  const std::string elsewhere = dir + "/elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(player);
  fs::create_directory_symlink(elsewhere, player + "/tesvari");
  const std::string said = StderrOf([&] {
    RescueTimes(path, files::AbsolutePath(path), "g.tj", "cannot be written", {{45.0, 2, 0}});
  });
  EXPECT_EQ(Names(elsewhere).size(), 1u) << said;
  EXPECT_NE(said.find(player + "/tesvari/"), std::string::npos) << said;
}

// ---- A file system without permissions ----------------------------------------------------

// A FAT stick through FUSE (fusefat): it keeps no permissions, and answers fchmod with ENOSYS.
// The first game makes the ranking there, the next stores into it, as on any disk: no line on
// stderr, no time waiting, no rescue file.
TEST_F(ShareFaults, AFatStickThroughFuseStoresAsAnyDisk) {
  SKIP_UNLESS(::geteuid() == 0, kNeedsRoot);
  SKIP_UNLESS(::access("/dev/fuse", R_OK | W_OK) == 0, "/dev/fuse");
  SKIP_UNLESS(std::system("command -v fusefat > /dev/null && command -v mkfs.vfat > /dev/null") == 0,
              "fusefat and mkfs.vfat (packages fusefat, dosfstools)");
  const std::string image = dir + "/stick.img";
  const std::string stick = dir + "/stick";
  fs::create_directory(stick);
  ASSERT_EQ(std::system(("mkfs.vfat -C " + image + " 1024 > /dev/null").c_str()), 0);
  ASSERT_EQ(std::system(("fusefat -o rw+ " + image + " " + stick + " > /dev/null").c_str()), 0);
  mounted = stick;
  struct statfs mountedFs = {};
  ASSERT_EQ(::statfs(stick.c_str(), &mountedFs), 0);
  ASSERT_EQ(static_cast<unsigned long>(mountedFs.f_type), 0x65735546ul) << "not a FUSE mount";

  const std::string ranking = stick + "/TimeRanking.tr";
  struct Game {
    double t;
    int32_t code;
  };
  for (const Game& g : {Game{45.0, 2}, Game{41.0, 3}}) {
    RankingFile game(ranking);
    const std::string said = StderrOf([&] {
      StoreAsAGame(game, g.t, g.code);
      // A FUSE file system is waited for as a share: the answer may come some frames later.
      for (int frame = 0; frame < 20000 && game.waiting(); ++frame) {
        ::usleep(1000);
        game.RetryWaiting();
      }
    });
    EXPECT_FALSE(game.waiting()) << g.t;
    EXPECT_EQ(said, "") << g.t;
  }
  EXPECT_EQ(FilePlaces(ranking), (Places{{41.0, 3}, {45.0, 2}}));
  EXPECT_TRUE(RescueFiles().empty());
}

// ---- A full disk, a share that goes away ---------------------------------------------------

// A disk so full that no new file fits: the 720 bytes go over the old ones, which fit.
TEST_F(ShareFaults, AFullDiskStillTakesTheTime) {
  SKIP_UNLESS(::geteuid() == 0, kNeedsRoot);
  const std::string disk = dir + "/disk";
  fs::create_directory(disk);
  const bool mountable = ::mount("tesvari-test", disk.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
  SKIP_UNLESS(mountable, "a small file system mounted here: " << std::strerror(errno));
  mounted = disk;
  const std::string ranking = disk + "/TimeRanking.tr";
  WriteAll(ranking, BytesOf(RankingOf({{40.0, 1}})));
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
  RankingFile game(ranking);
  StoreAsAGame(game, 45.0, 2);
  EXPECT_FALSE(game.waiting());
  EXPECT_EQ(FilePlaces(ranking), (Places{{40.0, 1}, {45.0, 2}}));
  EXPECT_TRUE(RescueFiles().empty());
}

// The share goes away while a time waits for the lock: the time keeps waiting, and when the
// game ends it goes into a rescue file that one line names. The next game that stores into the
// ranking puts it in, once, and removes the rescue file.
TEST_F(ShareFaults, ATimeThatWaitsWhenTheShareGoesIsKeptUntilTheNextStore) {
  const std::string share = dir + "/share";
  fs::create_directory(share);
  const std::string ranking = share + "/TimeRanking.tr";
  WriteAll(ranking, BytesOf(RankingOf({{40.0, 1}})));
  {
    RankingFile game(ranking);
    files::FileLock other;
    ASSERT_EQ(other.TryLock(ranking + ".lock"), files::FileLock::kLocked);
    StoreAsAGame(game, 45.0, 2);
    ASSERT_TRUE(game.waiting());

    fs::remove_all(share);  // the share is gone
    other.Unlock();
    for (int frame = 0; frame < 200; ++frame) game.RetryWaiting();
    EXPECT_TRUE(game.waiting()) << "the time was given up";
    const std::string said = StderrOf([&] { game.FinishWaiting(); });
    EXPECT_FALSE(game.waiting());
    ASSERT_EQ(RescueFiles().size(), 1u);
    EXPECT_EQ(Lines(said), 1) << said;
    EXPECT_NE(said.find(RescueFiles()[0]), std::string::npos) << said;
    EXPECT_NE(said.find("45.00 s (B)"), std::string::npos) << said;
  }
  // The share is back, and the journal that game left on it with it.
  fs::create_directory(share);
  WriteAll(ranking, BytesOf(RankingOf({{40.0, 1}, {50.0, 4}})));
  RankingFile next(ranking);
  StoreAsAGame(next, 47.0, 3);
  EXPECT_FALSE(next.waiting());
  EXPECT_EQ(FilePlaces(ranking), (Places{{40.0, 1}, {45.0, 2}, {47.0, 3}, {50.0, 4}}));
  EXPECT_TRUE(RescueFiles().empty());
}

// A time both rescued and in its game's journal on the share is the same time: stored once.
TEST_F(ShareFaults, ARescuedTimeThatIsAlsoJournalledIsStoredOnce) {
  const TimeRanking before = RankingOf({{40.0, 1}});
  WriteAll(path, BytesOf(before));
  {
    RankingFile game(path);
    files::FileLock other;
    ASSERT_EQ(other.TryLock(path + ".lock"), files::FileLock::kLocked);
    StoreAsAGame(game, 45.0, 2);  // journalled on the share, then waiting for the lock
    ASSERT_TRUE(game.waiting());
    ASSERT_EQ(ReadJournals(journals).size(), 1u);
    // Something that is no file takes the ranking's name: the time is rescued.
    fs::rename(path, path + ".away");
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    other.Unlock();
    StderrOf([&] { game.RetryWaiting(); });
    EXPECT_FALSE(game.waiting());
  }
  ASSERT_EQ(RescueFiles().size(), 1u);
  fs::remove(path);
  fs::rename(path + ".away", path);
  RankingFile next(path);
  next.Read();
  next.Store();  // a retirement writes the file
  EXPECT_EQ(FilePlaces(path), (Places{{40.0, 1}, {45.0, 2}}));
  EXPECT_TRUE(RescueFiles().empty());
}

// A place that can never take the ranking (a FIFO in its name): the time is kept at once in a
// rescue file that one line names, and nothing waits.
TEST_F(ShareFaults, ARankingThatCanNeverBeWrittenKeepsTheTimeAndSaysWhere) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  RankingFile game(path);
  const std::string said = StderrOf([&] {
    game.Hold(45.0, 2);
    game.Store();
  });
  EXPECT_FALSE(game.waiting());
  ASSERT_EQ(RescueFiles().size(), 1u);
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_NE(said.find(RescueFiles()[0]), std::string::npos) << said;
  std::vector<StoredTime> kept;
  ASSERT_TRUE(DecodeJournal(ReadAll(RescueFiles()[0]), kept));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].t, 45.0);
  EXPECT_EQ(kept[0].code, 2);
}

// ---- Reading the journal folder a little at a time ------------------------------------------

class Shelf : public ShareFaults {
 protected:
  void Journal(const std::string& name, double t, long long secondsAgo) {
    const std::string file = journals + "/" + name;
    WriteAll(file, EncodeJournal({{t, 4, 0}}));
    SetWritten(file, std::time(nullptr) - secondsAgo, 0);
  }
  void SetWritten(const std::string& file, time_t seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
  static std::vector<double> TimesOn(const JournalTimes& shelf) {
    std::vector<double> out;
    for (const auto& [name, times] : shelf) {
      for (const StoredTime& s : times) out.push_back(s.t);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Each look opens a bounded number of journals, those written last first; the others follow
// on later looks.
TEST_F(Shelf, EachLookReadsAFewJournalsTheNewestFirst) {
  fs::create_directory(journals);
  for (int i = 0; i < 25; ++i) Journal("j" + std::to_string(i) + ".tj", 100.0 + i, 1000 - i);
  files::Folder folder;
  ASSERT_TRUE(folder.Open(journals, false));
  JournalShelf shelf;
  EXPECT_EQ(TimesOn(shelf.Look(folder, "", 10)),
            (std::vector<double>{115, 116, 117, 118, 119, 120, 121, 122, 123, 124}));
  EXPECT_EQ(TimesOn(shelf.Look(folder, "", 10)).size(), 20u);
  EXPECT_EQ(TimesOn(shelf.Look(folder, "", 10)).size(), 25u);
}

// A journal whose size, time and file have not changed is not read again; one that changed is.
// Files whose size is not a journal's are not opened at all.
TEST_F(Shelf, UnchangedJournalsAreNotReadAgain) {
  fs::create_directory(journals);
  const std::string file = journals + "/j.tj";
  WriteAll(file, EncodeJournal({{100.0, 4, 0}}));
  SetWritten(file, 1000000000, 5);
  std::string padded = EncodeJournal({{101.0, 4, 0}});
  WriteAll(journals + "/padded.tj", padded + "x");  // a journal and one byte more
  files::Folder folder;
  ASSERT_TRUE(folder.Open(journals, false));
  JournalShelf shelf;
  EXPECT_EQ(TimesOn(shelf.Look(folder, "")), std::vector<double>{100.0});

  // The same size and time of writing, written into the same file: taken for unchanged.
  {
    std::fstream same(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::string other = EncodeJournal({{200.0, 4, 0}});
    same.write(other.data(), other.size());
  }
  SetWritten(file, 1000000000, 5);
  EXPECT_EQ(TimesOn(shelf.Look(folder, "")), std::vector<double>{100.0});
  SetWritten(file, 1000000000, 6);
  EXPECT_EQ(TimesOn(shelf.Look(folder, "")), std::vector<double>{200.0});
}

}  // namespace
