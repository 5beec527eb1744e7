// settings_file_test.cpp -- the player's kept settings: every value checked as it is read, a
// damaged file counting as none (with one line said), and stores that leave the old file or the
// new one, never half, nor a temporary beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/settings_file.h"

namespace {

namespace fs = std::filesystem;

// Reads the file unchanged, line ends and spaces included, so a test can compare it exactly with
// the text FormatSettings gives. A file that cannot be opened comes back as an empty string.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The two flags are music first, then full screen. Width and height 0 are what a parse without a
// window line leaves.
KeptSettings Make(bool music, bool full, int w, int h) {
  KeptSettings s;
  s.musicOn = music;
  s.fullScreen = full;
  s.windowWidth = w;
  s.windowHeight = h;
  return s;
}

TEST(SettingsFile, ReadsEveryValueItKnows) {
  // Settings a text does not mention come out as the defaults: music on, full screen off, size 0
  // by 0. The window case therefore expects Make(true, false, 1280, 768).
  const struct {
    const char* text;
    KeptSettings want;
  } cases[] = {
      {"", KeptSettings()},
      {"music=off\n", Make(false, false, 0, 0)},
      {"fullscreen=on\nmusic=on\n", Make(true, true, 0, 0)},
      {"window=1280x768\n", Make(true, false, 1280, 768)},
      {"# a comment\n\n  music = off  \r\nfullscreen=on\r\nwindow=100x16384\n",
       Make(false, true, 100, 16384)},
      {"music=off\nmusic=on\n", Make(true, false, 0, 0)},  // the last line wins
      {"volume=7\nmusic=off\n", Make(false, false, 0, 0)},  // a later game's setting
      {"music=off", Make(false, false, 0, 0)},  // no newline at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each field starts out different from its default, so the empty text passes only if the
    // parser resets what it was given instead of filling in the lines it finds.
    KeptSettings read = Make(false, true, 555, 555);
    std::string why;
    ASSERT_TRUE(ParseSettings(c.text, read, why)) << why;
    EXPECT_EQ(read, c.want);
  }
}

TEST(SettingsFile, RefusesAnythingDamaged) {
  const struct {
    // A std::string, because one case holds a zero byte. Its length of 10 is given by hand: eight
    // characters of "music=on", the zero and the newline. A plain C string would end at the zero
    // and look valid.
    std::string text;
    const char* why;
  } cases[] = {
      {"music\n", "line 1: expected key=value"},
      {"music=yes\n", "line 1: \"yes\" is no value for music"},
      {"\nfullscreen=ON\n", "line 2: \"ON\" is no value for fullscreen"},
      {"fullscreen=\n", "line 1: \"\" is no value for fullscreen"},
      {"window=1280\n", "line 1: \"1280\" is no value for window"},
      {"window=1280x\n", "line 1: \"1280x\" is no value for window"},
      {"window=99x600\n", "line 1: \"99x600\" is no value for window"},
      {"window=1000x16385\n", "line 1: \"1000x16385\" is no value for window"},
      {"window=-1000x600\n", "line 1: \"-1000x600\" is no value for window"},
      {"window=1e3x600\n", "line 1: \"1e3x600\" is no value for window"},
      {"window=1000 x 600\n", "line 1: \"1000 x 600\" is no value for window"},
      {"window=99999999999x600\n", "line 1: \"99999999999x600\" is no value for window"},
      {std::string("music=on\0\n", 10), "line 1: not text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    KeptSettings read = Make(false, true, 555, 555);
    std::string why;
    EXPECT_FALSE(ParseSettings(c.text, read, why));
    EXPECT_EQ(why, c.why);
    // A refused text must not change the caller's settings, not even back to the defaults.
    EXPECT_EQ(read, Make(false, true, 555, 555)) << "left as it was";
  }
}

TEST(SettingsFile, WritesWhatItReadsBack) {
  for (const KeptSettings& s : {KeptSettings(), Make(false, true, 0, 0), Make(true, false, 1920, 1080),
                                Make(false, false, 100, 100)}) {
    // None of the settings written above equals this start, so a parse that stored nothing would
    // fail the comparison.
    KeptSettings read = Make(true, true, 777, 777);
    std::string why;
    ASSERT_TRUE(ParseSettings(FormatSettings(s), read, why)) << why;
    EXPECT_EQ(read, s);
  }
  // The round trip would also pass if both functions agreed on some other spelling, so one file is
  // fixed here to the byte: the heading, the order of the keys and the newline after the last
  // line.
  EXPECT_EQ(FormatSettings(Make(false, true, 1280, 768)),
            "# Tesvari settings, kept from one run to the next\nmusic=off\nfullscreen=on\n"
            "window=1280x768\n");
}

class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/tesvari-settings-XXXXXX";
    dir = ::mkdtemp(templ);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SettingsFolder, TheFileIsFoundWhereThePlayersConfigurationIs) {
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied before the first setenv, which may invalidate what getenv returned. Afterwards the old
  // pointers serve only to tell whether a variable was set at all.
  const std::string keepConfig = oldConfig ? oldConfig : "";
  const std::string keepHome = oldHome ? oldHome : "";
  ::setenv("XDG_CONFIG_HOME", "/c", 1);
  ::setenv("HOME", "/h", 1);
  EXPECT_EQ(SettingsPath(), "/c/tesvari/settings");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(SettingsPath(), "/h/.config/tesvari/settings") << "a relative folder is ignored";
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsPath(), "/h/.config/tesvari/settings");
  ::unsetenv("HOME");
  // With neither variable set there is no place for the file, and the path is empty. ReadSettings
  // takes such a path as a missing file and stays quiet.
  EXPECT_EQ(SettingsPath(), "");
  // Both variables are unset by now, so one that was not set before the test needs nothing done.
  if (oldConfig) ::setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
  if (oldHome) ::setenv("HOME", keepHome.c_str(), 1);
}

TEST_F(SettingsFolder, AMissingFileIsTheDefaultsQuietlyADamagedOneWithOneLine) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ReadSettings((dir / "none").string()), KeptSettings());
  EXPECT_EQ(ReadSettings(""), KeptSettings());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  const fs::path file = dir / "settings";
  // The reason in brackets is either the parser's own message or the one about size. The 5000 '#'
  // characters would pass as a comment line, so it is their number over 4096 that gets them
  // refused.
  const struct {
    std::string content;
    std::string line;
  } cases[] = {
      {"music=off\nfullscreen=maybe\n",
       "tesvari: the settings in " + file.string() +
           " are damaged (line 2: \"maybe\" is no value for fullscreen); starting from the "
           "defaults\n"},
      {std::string(5000, '#'),
       "tesvari: the settings in " + file.string() +
           " are damaged (not a readable file of at most 4096 bytes); starting from the "
           "defaults\n"},
  };
  for (const auto& c : cases) {
    // The unnamed stream closes at the end of this statement, so the content is on disk before
    // ReadSettings opens the file.
    std::ofstream(file, std::ios::binary) << c.content;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadSettings(file.string()), KeptSettings());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
  fs::remove(file);
  fs::create_directory(file);  // a folder in its place
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ReadSettings(file.string()), KeptSettings());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("are damaged"), std::string::npos);
}

TEST_F(SettingsFolder, AStoreMakesItsFolderAndLeavesNothingBeside) {
  const fs::path file = dir / "config" / "tesvari" / "settings";
  const KeptSettings first = Make(false, true, 1280, 768);
  ASSERT_TRUE(StoreSettings(file.string(), first));
  EXPECT_EQ(ReadSettings(file.string()), first);
  // A killed store's temporary, long dead, goes with the next store; a fresh one stays.
  const fs::path stale = file.string() + ".tesvari-aB3dEf";
  std::ofstream(stale) << "music=";
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  fs::last_write_time(stale, old);
  const KeptSettings second = Make(true, false, 0, 0);
  ASSERT_TRUE(StoreSettings(file.string(), second));
  EXPECT_EQ(Bytes(file), FormatSettings(second));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  // Only the settings file may remain: neither the aged temporary nor one made by the two stores
  // themselves.
  EXPECT_EQ(names, std::vector<std::string>{"settings"});
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The umask can only be read by setting it, so it is put back at once. With a umask of 022 the
  // check below expects 0644.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~umask) << "a file of the player's as any other";
}

// Settings kept elsewhere through a link (a dotfiles folder) stay there: the link is kept.
TEST_F(SettingsFolder, ALinkInTheFilesPlaceIsKept) {
  fs::create_directory(dir / "dotfiles");
  fs::create_directory(dir / "tesvari");
  std::ofstream(dir / "dotfiles" / "settings") << "music=on\n";
  fs::create_symlink(dir / "dotfiles" / "settings", dir / "tesvari" / "settings");
  ASSERT_TRUE(StoreSettings((dir / "tesvari" / "settings").string(), Make(false, false, 0, 0)));
  // Renaming a new file onto the link's own path would replace the link with a plain file. This
  // check and the next show that the link survives and the new values reach its target.
  EXPECT_TRUE(fs::is_symlink(dir / "tesvari" / "settings"));
  EXPECT_EQ(ReadSettings((dir / "dotfiles" / "settings").string()), Make(false, false, 0, 0));
}

TEST_F(SettingsFolder, AStoreThatCannotBeMadeSaysSoAndLeavesTheOldFile) {
  const fs::path file = dir / "settings";
  ASSERT_TRUE(StoreSettings(file.string(), Make(false, false, 0, 0)));
  // Root writes into any folder, so as root the store is tried by a child that has become an
  // ordinary user (nobody) owning the folder, as a player owns theirs.
  const bool asRoot = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  // Permission bits bind the owner too once it is not root, so the folder and file go to the user
  // the child will become.
  if (asRoot) {
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  }
  // Without write permission no temporary can be made or renamed in the folder, though files in it
  // can still be opened.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  FILE* said = std::tmpfile();
  ASSERT_NE(said, nullptr);
  const pid_t child = ::fork();
  // The child leaves through _exit, so it never runs the rest of the tests. Status 0 means the
  // store failed as wanted, 1 that it succeeded, 3 that the user could not be switched.
  if (child == 0) {
    // The group goes first, since after setuid the child no longer has the right to change it.
    if (asRoot && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
    ::dup2(::fileno(said), 2);
    ::_exit(StoreSettings(file.string(), KeptSettings()) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Write permission comes back before the checks, or TearDown could not empty the folder when the
  // tests run as an ordinary user.
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the store did not fail";
  // Parent and child share one file offset, which the child's message has moved to the end.
  std::rewind(said);
  std::string line;
  // c is an int so that EOF stays distinct from a byte of value 255.
  for (int c; (c = std::fgetc(said)) != EOF;) line += static_cast<char>(c);
  std::fclose(said);
  EXPECT_NE(line.find("could not keep the settings in"), std::string::npos) << line;
  EXPECT_EQ(ReadSettings(file.string()), Make(false, false, 0, 0));
}

// A file in the place of the settings folder: nothing can be stored, and the game says so once.
TEST_F(SettingsFolder, AFileWhereTheFolderShouldBeIsSaidOnce) {
  std::ofstream(dir / "tesvari") << "not a folder";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(StoreSettings((dir / "tesvari" / "settings").string(), KeptSettings()));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("tesvari: could not keep the settings in " + (dir / "tesvari/settings").string()),
            std::string::npos)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

}  // namespace
