// diagnostics_test.cpp -- what the game prints: one line for each data file it cannot load and
// one when there is no sound device, nothing else in normal play.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/real_kit.h"
#include "test_kit.h"

namespace fs = std::filesystem;

namespace {

const char kNoSoundLine[] = "tesvari: no sound device found; the game runs silent";

// A working folder with a copy of the generated data.
std::string MakeWorkFolder() {
  char templ[] = "/tmp/tesvari-diagnostics-XXXXXX";
  const std::string dir = ::mkdtemp(templ);
  fs::copy(std::string(DATA_DIR) + "/dataQV", dir + "/dataQV", fs::copy_options::recursive);
  return dir;
}

// The lines the game writes to stderr over a few frames in dir.
std::vector<std::string> StderrOfAShortRun(const std::string& dir) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {"pipe failed"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[0]);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::execl(REPLAY_BIN, REPLAY_BIN, "--frames", "5", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // This machine may or may not have a sound card: that line is allowed either way.
    if (line != kNoSoundLine) lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(Diagnostics, NormalPlayPrintsNothingButAMissingSoundDevice) {
  const std::string dir = MakeWorkFolder();
  EXPECT_EQ(StderrOfAShortRun(dir), std::vector<std::string>{});
  fs::remove_all(dir);
}

TEST(Diagnostics, EachDataFileThatFailsToLoadGetsOneLineWithItsPathAndWhy) {
  const std::string dir = MakeWorkFolder();
  std::ofstream(dir + "/dataQV/go.png") << "not a picture";
  // A picture that starts well and breaks off: the decoder itself says nothing.
  fs::resize_file(dir + "/dataQV/ready.png", fs::file_size(dir + "/dataQV/ready.png") / 2);
  std::ofstream(dir + "/dataQV/car.mqo") << "no model here";
  fs::remove(dir + "/dataQV/hit.wav");
  fs::remove(dir + "/dataQV/eneball.mqo");
  fs::create_directory(dir + "/dataQV/eneball.mqo");
  const std::vector<std::string> lines = StderrOfAShortRun(dir);
  const std::set<std::string> expected = {
      "tesvari: cannot load dataQV/go.png: not a readable PNG image",
      "tesvari: cannot load dataQV/ready.png: not a readable PNG image",
      "tesvari: cannot load dataQV/car.mqo: not a readable MQO model",
      "tesvari: cannot load dataQV/hit.wav: No such file or directory",
      "tesvari: cannot load dataQV/eneball.mqo: not a regular file",
  };
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
  EXPECT_EQ(lines.size(), expected.size()) << "one line each";
  fs::remove_all(dir);
}

// With checks on, a GL error ends the program where it happens, so a test that causes one
// fails; the game itself never checks.
TEST(DiagnosticsDeathTest, AGLErrorEndsACheckedRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ::setenv("TESVARI_GL_CHECK", "1", 1);
        RealKit kit;
        if (StartTestKit(kit) != 0) std::exit(0);  // no GL: nothing to check
        glBindTexture(GL_TEXTURE_2D, 123456);  // a name that was never made
        glFinish();
      },
      "tesvari: GL error");
}
