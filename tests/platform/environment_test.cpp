// The game in a poor environment: no display, a video driver that shows nothing, a kit that
// cannot start, a fontconfig that finds no font. Each run is a real process with the
// environment changed as a user's might be.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/font_lookup.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of `text` that hold `part`.
int LinesWith(const std::string& text, const std::string& part) {
  std::istringstream in(text);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(part) != std::string::npos;
  return count;
}

class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/tesvari-env-XXXXXX";
    dir = ::mkdtemp(templ);
    fs::create_directory_symlink(fs::path(DATA_DIR) / "dataQV", dir / "dataQV");
    // A fontconfig set-up with no font folder at all: it finds nothing.
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n</fontconfig>\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the program in the scratch folder with the variables of `unset` removed and those of
  // `set` ("NAME=value") added; killed if it has not ended within a minute (a hang guard, not
  // a speed test: a game that ran on unseen would never end by itself).
  ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& unset,
                 const std::vector<std::string>& set) {
    const fs::path out = dir / "out.txt", err = dir / "err.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || ::chdir(dir.c_str()) != 0) ::_exit(125);
      ::dup2(o, 1);
      ::dup2(e, 2);
      for (const std::string& name : unset) ::unsetenv(name.c_str());
      for (const std::string& pair : set) {
        const size_t eq = pair.find('=');
        ::setenv(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str(), 1);
      }
      std::vector<char*> argv;
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        run.err = "killed: still running after a minute\n";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadAll(out);
    run.err += ReadAll(err);
    return run;
  }

  fs::path dir;
};

const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

TEST_F(Environment, WithNoDisplayTheGameSaysSoAndEnds) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> set;
    const char* said;     // the one line of the game on stderr
    const char* notSaid;  // and what it must not say
  };
  const Case cases[] = {
      {"the game", {GAME_BIN}, {}, "no display found", "OpenGL"},
      {"the replay harness", {REPLAY_BIN, "--frames", "300", "--report"}, {}, "no display found",
       "OpenGL"},
      // Asked for by the user, the dummy driver is taken; it has no OpenGL, so the kit cannot
      // start, and the game ends with the kit's reason.
      {"the dummy driver asked for",
       {REPLAY_BIN, "--frames", "300", "--report"},
       {"SDL_VIDEODRIVER=dummy"},
       "no OpenGL 3.3 context",
       "no display found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun run = RunProgram(c.args, kNoDisplay, c.set);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(LinesWith(run.err, "tesvari:"), 1) << run.err;
    EXPECT_EQ(LinesWith(run.err, c.said), 1) << run.err;
    EXPECT_EQ(LinesWith(run.err, c.notSaid), 0) << run.err;
    EXPECT_EQ(run.out.find("screen="), std::string::npos) << "frames were run:\n" << run.out;
  }
}

// Nothing but the game's own line: the display libraries SDL tries (Wayland's client, which
// speaks up when XDG_RUNTIME_DIR is unset) say nothing of their own.
TEST_F(Environment, WithNoDisplayTheGamesLineIsTheOnlyOne) {
  std::vector<std::string> unset = kNoDisplay;
  unset.push_back("XDG_RUNTIME_DIR");
  const ProgramRun run = RunProgram({REPLAY_BIN, "--frames", "300"}, unset, {});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "tesvari: no display found: start the game in a desktop session\n");
}

TEST_F(Environment, TheOffscreenDriverRunsWhenTheUserAsksForIt) {
  const ProgramRun run = RunProgram({REPLAY_BIN, "--frames", "3", "--report"}, kNoDisplay,
                             {"SDL_VIDEODRIVER=offscreen"});
  if (run.status == 1 && LinesWith(run.err, "no OpenGL 3.3 context") == 1) {
    GTEST_SKIP() << "SDL's offscreen driver has no OpenGL here: " << run.err;
  }
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LinesWith(run.err, "no display found"), 0) << run.err;
  EXPECT_NE(run.out.find("screen=title frames=3"), std::string::npos) << run.out;
}

TEST_F(Environment, WithNoFontconfigFontTheInstalledFontsAreFoundByTheirPaths) {
  for (const char* file : {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                           "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf"}) {
    ASSERT_TRUE(fs::exists(file)) << "scripts/setup installs " << file;
  }
  const std::string config = "FONTCONFIG_FILE=" + (dir / "fonts.conf").string();
  const ProgramRun found = RunProgram(
      {FIND_FONT_BIN, "", "Meiryo UI", "Consolas", "Century Gothic", "No Such Face"}, {},
      {config});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out,
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc\n"
            "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\n"
            "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf\n"
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc\n");
  EXPECT_EQ(LinesWith(found.err, "tesvari:"), 0) << found.err;

  // Nothing from fontconfig and none of the files: each font is refused, said once a run.
  fs::create_directory(dir / "empty");
  const ProgramRun none = RunProgram(
      {FIND_FONT_BIN, (dir / "empty").string(), "Meiryo UI", "Consolas", "Century Gothic"}, {},
      {config});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "-\n-\n-\n");
  EXPECT_EQ(LinesWith(none.err, "tesvari:"), 1) << none.err;
  EXPECT_EQ(LinesWith(none.err, "no font found"), 1) << none.err;
}

TEST_F(Environment, InstalledFontsAreTriedStandInFirstThenTheOthers) {
  // A folder tree holding only some of the files the set-up installs.
  const fs::path root = dir / "root";
  const std::string noto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  const std::string monoBold = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
  for (const std::string& file : {mono, monoBold}) {
    fs::create_directories(root / fs::path(file).relative_path().parent_path());
    std::ofstream(root.string() + file) << "a font";
  }
  // A folder where a file should be is not a font.
  fs::create_directories(root.string() + noto);
  struct Case {
    const char* face;
    bool bold;
    std::string file;  // under root
    const char* family;
    bool boldFile;
  };
  const Case cases[] = {
      {"Consolas", false, mono, "DejaVu Sans Mono", false},
      {"consolas", true, monoBold, "DejaVu Sans Mono", true},
      {"Meiryo UI", false, mono, "DejaVu Sans Mono", false},  // Noto is missing
      {"Century Gothic", true, monoBold, "DejaVu Sans Mono", true},
      {"No Such Face", false, mono, "DejaVu Sans Mono", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + (c.bold ? " bold" : ""));
    FontFace face;
    ASSERT_TRUE(InstalledFontFile(c.face, c.bold, root.string(), face));
    EXPECT_EQ(face.file, root.string() + c.file);
    EXPECT_EQ(face.family, c.family);
    EXPECT_EQ(face.bold, c.boldFile);
    EXPECT_EQ(face.index, 0);
  }
  // Without its bold file the regular one is taken (the text part then makes it bold).
  fs::remove(root.string() + monoBold);
  FontFace face;
  ASSERT_TRUE(InstalledFontFile("Consolas", true, root.string(), face));
  EXPECT_EQ(face.file, root.string() + mono);
  EXPECT_FALSE(face.bold);
  // With none of them there is nothing to take.
  fs::remove(root.string() + mono);
  EXPECT_FALSE(InstalledFontFile("Consolas", false, root.string(), face));
}

}  // namespace
