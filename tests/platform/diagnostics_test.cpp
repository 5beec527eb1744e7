// diagnostics_test.cpp -- what the game prints: one line for each data file it cannot load and
// one when there is no sound device, nothing else in normal play.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
    // A home and caches of its own: what the other tests of a loaded run do with the shared
    // ones (Mesa's shader cache, fontconfig's) reaches no line of this run.
    const std::string cache = dir + "/.cache";
    ::mkdir(cache.c_str(), 0755);
    ::mkdir((cache + "/mesa").c_str(), 0755);
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    ::setenv("MESA_SHADER_CACHE_DIR", (cache + "/mesa").c_str(), 1);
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

// Files that are bad in other ways get one line each too, and never two: pictures whose header
// claims too many pixels (whatever their kind or name, a model's texture included), a texture
// that is not there, a model that breaks off or whose counts are off, sounds that break off or
// claim gigabytes. Each line starts as given.
TEST(Diagnostics, EveryBadFileGetsExactlyOneLine) {
  const std::string dir = MakeWorkFolder();
  const std::string data = dir + "/dataQV/";
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  auto write = [](const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  };
  // A PNG signature and header claiming 65535 x 65535; a BMP named .png claiming 30000 x 30000.
  write(data + "title2.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xff\xff\0\0\xff\xff"
                                         "\x08\x06\0\0\0", 29) + std::string(200, '\0'));
  std::string bmp = std::string("BM\xc8\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x30\x75\0\0\x30\x75\0\0"
                                "\x01\0\x18\0", 30) + std::string(100, '\0');
  write(data + "enter.png", bmp);
  write(data + "bomb.bmp", bmp);
  // The course names two textures: the bomb, and one that is not there.
  std::string stage = bytes(data + "stage2.mqo");
  for (const auto& [material, texture] :
       {std::pair<std::string, std::string>{"\"paint_white\" ", "bomb.bmp"},
        {"\"paint_black\" ", "missing.png"}}) {
    const size_t at = stage.find(material);
    ASSERT_NE(at, std::string::npos);
    stage.insert(stage.find('\n', at), " tex(\"" + texture + "\")");
  }
  write(data + "stage2.mqo", stage);
  const std::string car = bytes(data + "car.mqo");
  write(data + "car.mqo", car.substr(0, car.size() / 2));
  std::string ball = bytes(data + "eneball.mqo");
  const size_t vertex = ball.find("vertex ");
  ASSERT_NE(vertex, std::string::npos);
  ball.replace(vertex, ball.find('{', vertex) - vertex, "vertex 2000000000 ");
  write(data + "eneball.mqo", ball);
  fs::resize_file(data + "hit.wav", fs::file_size(data + "hit.wav") / 2);
  std::string check = bytes(data + "check.wav");
  const size_t chunk = check.find("data");
  ASSERT_NE(chunk, std::string::npos);
  check.replace(chunk + 4, 4, "\xf0\xff\xff\xff");
  write(data + "check.wav", check);

  const std::vector<std::string> lines = StderrOfAShortRun(dir);
  const std::vector<std::string> starts = {
      "tesvari: dataQV/title2.png: 65535 x 65535 pixels is too large an image, not loaded",
      "tesvari: dataQV/enter.png: 30000 x 30000 pixels is too large an image, not loaded",
      "tesvari: dataQV/bomb.bmp: 30000 x 30000 pixels is too large an image, not loaded",
      "tesvari: cannot load dataQV/missing.png, a texture of dataQV/stage2.mqo: No such file",
      "tesvari: dataQV/car.mqo: the model breaks off",
      "tesvari: dataQV/eneball.mqo: the model holds other numbers of vertices",
      "tesvari: dataQV/hit.wav: the sound breaks off after ",
      "tesvari: dataQV/check.wav: the sound breaks off after ",
  };
  std::vector<int> seen(starts.size(), 0);
  for (const std::string& line : lines) {
    bool known = false;
    for (size_t i = 0; i < starts.size(); ++i) {
      if (line.compare(0, starts[i].size(), starts[i]) == 0) ++seen[i], known = true;
    }
    EXPECT_TRUE(known) << "a line of its own: " << line;
  }
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(seen[i], 1) << starts[i];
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
