// memory_test.cpp -- the real game where memory runs short: a data folder whose pictures are
// small files that decode to hundreds of MiB each, and a game started under an address-space
// limit (ulimit -v). Either ends in seconds with one line for each thing refused, never with
// a signal.
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A number the replay's report gives on stderr ("NAME=VALUE"), or -1.
double Reported(const std::string& err, const std::string& name) {
  const size_t at = err.find(" " + name + "=");
  return at == std::string::npos ? -1.0 : std::atof(err.c_str() + at + name.size() + 2);
}

// A grey PNG of one bit a pixel, all black: a few KiB on disk, width x height x 4 bytes once
// decoded to RGBA.
bool WriteBlackPng(const fs::path& path, uint32_t width, uint32_t height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row((width + 7) / 8, 0);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// Runs the replay in dir for a few title frames with the given address-space limit (0: none),
// software GL drawing in the game's own thread or, with glThreads, in its own threads as for a
// player.
ProgramRun RunReplay(const fs::path& dir, rlim_t addressSpace, bool glThreads = false) {
  return RunProgram(
      dir, {REPLAY_BIN, "--seed", "7", "--frames", "30", "--report", "--shots-only"}, [&] {
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
        ::unsetenv("XDG_CACHE_HOME");
        // A sound device that plays into nothing: the game then has nothing to say about sound,
        // and no sound server's client library prints its own lines when its memory runs short.
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        if (addressSpace != 0) {
          const rlimit limit{addressSpace, addressSpace};
          if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
        }
        if (glThreads) ::unsetenv("LP_NUM_THREADS");
      });
}

class Memory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (xvfb-run)";
  }
};

// Every picture of the data folder 8192 x 8192 (each within the limit of one picture, 256 MiB
// decoded, 14 of them 3.5 GiB): together they are far past what the pictures may take, so each
// is refused from its header with one line, and the game starts as quickly as with no pictures.
// The start-up is judged by its CPU time, which a busy machine does not stretch: decoding even
// one of them takes more than 3 s of it.
TEST_F(Memory, FourteenHugePicturesAreRefusedBeforeTheyAreDecoded) {
  ScratchFolder scratch("memory");
  ASSERT_FALSE(scratch.dir().empty());
  const fs::path data = scratch.dir() / "dataQV";
  fs::create_directory(data);
  const fs::path huge = scratch.dir() / "huge.png";
  ASSERT_TRUE(WriteBlackPng(huge, 8192, 8192));
  ASSERT_LT(fs::file_size(huge), 64u * 1024);
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(DATA_DIR)) {
    const fs::path name = entry.path().filename();
    if (name.extension() == ".png") {
      fs::create_hard_link(huge, data / name);
      ++pictures;
    } else {
      fs::create_symlink(entry.path(), data / name);
    }
  }
  ASSERT_EQ(pictures, 14);

  const ProgramRun run = RunReplay(scratch.dir(), 0);
  ASSERT_TRUE(run.ended) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  int refused = 0;
  for (const std::string& line : Lines(run.err)) {
    if (line.find("8192 x 8192 pixels would take the pictures past") != std::string::npos) {
      ++refused;
    }
  }
  EXPECT_EQ(refused, 14) << run.err;
  const double startupCpuMs = Reported(run.err, "startup_cpu_ms");
  const double peakKb = Reported(run.err, "peak_rss_kb");
  ASSERT_GT(startupCpuMs, 0.0) << run.err;
  ASSERT_GT(peakKb, 0.0) << run.err;
  EXPECT_LT(startupCpuMs, 3000.0) << run.err;
  EXPECT_LT(peakKb, 1024.0 * 1024.0) << run.err;
  EXPECT_NE(run.out.find("screen=title frames="), std::string::npos) << run.out;
}

// Under address-space limits from too little to enough for software GL (Mesa's compiler
// dereferenced null, or LLVM's allocation threw, between 250 and 700 MB here; how much is
// enough with GL's threads depends on their timing), the game either starts and plays its
// frames, or ends with status 1 and one line that says memory ran out: never a signal. The
// runs go side by side, each in a folder of its own. (Below about 250 MB here the GL driver
// cannot even be loaded, and libGL and Xlib end the program with status 1 and lines of their
// own, before the game can say anything.)
TEST_F(Memory, UnderAnAddressSpaceLimitTheGameEndsWithOneLineOrPlays) {
  struct Limit {
    rlim_t kib;  // as ulimit -v gives it
    bool glThreads;
  };
  const Limit limits[] = {{280000, false}, {300000, false}, {330000, false},
                          {400000, true},  {500000, true},  {600000, true}};
  std::vector<std::unique_ptr<ScratchFolder>> folders;
  std::vector<std::thread> games;
  std::vector<ProgramRun> runs(std::size(limits));
  for (size_t i = 0; i < std::size(limits); ++i) {
    folders.push_back(std::make_unique<ScratchFolder>("memory"));
    ASSERT_FALSE(folders.back()->dir().empty());
    folders.back()->LinkData(DATA_DIR);
    games.emplace_back([&, i] {
      runs[i] = RunReplay(folders[i]->dir(), limits[i].kib * 1024, limits[i].glThreads);
    });
  }
  for (std::thread& game : games) game.join();
  int ended = 0;
  bool softwareGl = false;
  for (size_t i = 0; i < std::size(limits); ++i) {
    const ProgramRun& run = runs[i];
    SCOPED_TRACE("ulimit -v " + std::to_string(limits[i].kib) +
                 (limits[i].glThreads ? ", GL's threads" : ", GL in the game's thread"));
    ASSERT_TRUE(run.ended) << run.err;
    EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << run.err;
    if (run.status == 0) {
      EXPECT_NE(run.out.find("screen=title frames=30"), std::string::npos) << run.out << run.err;
      softwareGl = softwareGl || run.err.find("renderer=\"llvmpipe") != std::string::npos;
      continue;
    }
    ++ended;
    // The game's own lines: the harness's report of the start-up, where the game got that far,
    // is not one of them, nor are the two that LLVM writes itself before its allocation throws
    // (whether the failing allocation is LLVM's depends on where memory ran out).
    std::vector<std::string> lines;
    for (const std::string& line : Lines(run.err)) {
      const bool llvms = line == "LLVM ERROR: out of memory" || line == "Allocation failed";
      if (line.rfind("tesvari-replay: ", 0) != 0 && !llvms) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("tesvari: ", 0), 0u) << run.err;
    EXPECT_NE(lines[0].find("memory"), std::string::npos) << run.err;
  }
  // 280 MB is too little for software GL: there, that run at least shows the line.
  if (softwareGl) {
    EXPECT_GE(ended, 1);
  }
}

}  // namespace
