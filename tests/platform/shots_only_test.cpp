// The replay harness's --shots-only: frames that no shot saves are played but not rasterized,
// and the pictures it does save are byte for byte those of a game that drew every frame. The
// tests that look at a few frames of long runs rely on it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Plays the script in a fresh folder beside the generated data, with the options given; true if
// the game ended well.
bool Replay(const std::string& dir, const std::vector<std::string>& options) {
  fs::create_directory(dir);
  fs::create_symlink(fs::path(DATA_DIR) / "dataQV", fs::path(dir) / "dataQV");
  // Code "A", the evening, the race from frame 255 with the throttle held from 260.
  std::ofstream(dir + "/keys.txt")
      << "1 Enter down\n2 Enter up\n123 Enter down\n124 Enter up\n"
         "184 Right down\n185 Right up\n186 Right down\n187 Right up\n188 Right down\n"
         "189 Right up\n190 Enter down\n191 Enter up\n260 LShift down\n";
  std::vector<std::string> args = {REPLAY_BIN, "--seed", "5", "--frames", "300", "--keys",
                                   "keys.txt"};
  args.insert(args.end(), options.begin(), options.end());
  const pid_t pid = ::fork();
  if (pid == 0) ExecGameIn(dir, args);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shots of the title's fade-in, the time of day in its fade, the first race frame and one of
// the race under way; the last frame, which no PresentFrame follows, among them.
TEST(ShotsOnly, SavesThePicturesOfAGameThatDrawsEveryFrame) {
  char templ[] = "/tmp/tesvari-shots-XXXXXX";
  const std::string root = ::mkdtemp(templ);
  const std::vector<std::string> shots = {"--shot", "20:title.png", "--shot", "230:time.png",
                                          "--shot", "256:start.png", "--shot", "300:race.png"};
  std::vector<std::string> shotsOnly = shots;
  shotsOnly.push_back("--shots-only");
  ASSERT_TRUE(Replay(root + "/every", shots));
  ASSERT_TRUE(Replay(root + "/only", shotsOnly));
  for (const char* shot : {"title.png", "time.png", "start.png", "race.png"}) {
    SCOPED_TRACE(shot);
    const std::string every = Bytes(root + "/every/" + shot);
    ASSERT_GT(every.size(), 1000u);
    EXPECT_EQ(Bytes(root + "/only/" + shot), every);
  }
  fs::remove_all(root);
}

}  // namespace
