// ranking_stall_test.cpp -- the ranking while its share does not answer. This program runs with
// stall_open preloaded: while the gate file that TESVARI_STALL_GATE names is there, every open
// of the ranking's files waits, as on a share whose server has stopped. No call the frames make
// may wait for it; the answers come on a later frame, in order; a table the game changed
// meanwhile stays as the game made it; quitting keeps what waits in a rescue file.
//
// A test that fails by waiting for the share hangs until ctest's time limit: the order of
// events is what is checked, never a duration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ranking/ranking.h"
#include "ranking/ranking_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Written with the C++ streams, which the preloaded library does not hold up.
void WriteRankingFile(const std::string& path, const Places& entries) {
  const std::string bytes = BytesOf(RankingOf(entries));
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

class ShareStall : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("LD_PRELOAD") == nullptr) {
      GTEST_SKIP() << "runs with the stall library preloaded (ctest does that)";
    }
    char pattern[] = "/tmp/tesvari-stall-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/TimeRanking.tr";
    gate = dir + "/gate";
    ::setenv("TESVARI_STALL_GATE", gate.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/player").c_str(), 1);
  }
  void TearDown() override {
    OpenShare();
    ::unsetenv("TESVARI_STALL_GATE");
    // A game left behind by a quit that did not wait may still be finishing its store in here
    // now that the share answers; once the folder is gone, nothing can be made in it again.
    std::error_code ec;
    for (int tries = 0; tries < 100 && fs::exists(dir); ++tries) {
      fs::remove_all(dir, ec);
      if (fs::exists(dir)) ::usleep(20 * 1000);
    }
  }

  void StallShare() { std::ofstream(gate) << "closed"; }
  void OpenShare() {
    std::error_code ec;
    fs::remove(gate, ec);
  }

  // Frames of the title until the board shows `wanted`: the number of frames it took. The
  // limit is a hang guard.
  int FramesUntil(RankingFile& game, const Places& wanted) {
    for (int frame = 1; frame <= 20000; ++frame) {
      game.RetryWaiting();
      if (PlacesOf(game.board()) == wanted) return frame;
      ::usleep(1000);
    }
    return -1;
  }

  std::vector<std::string> RescueFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir + "/player/tesvari", ec)) {
      out.push_back(e.path());
    }
    return out;
  }

  std::string dir, path, gate;
};

// The title's re-read while the share stalls: the frame goes on with the table it has, however
// many frames pass, and a re-read asked for again is not asked twice; the table arrives once
// the share answers.
TEST_F(ShareStall, AReadWaitsForNoFrameAndArrivesLater) {
  WriteRankingFile(path, {{40.0, 1}});
  RankingFile game(path);
  ASSERT_TRUE(game.Read());
  ASSERT_EQ(PlacesOf(game.board()), (Places{{40.0, 1}}));

  StallShare();
  WriteRankingFile(path, {{40.0, 1}, {42.0, 7}});  // another PC stored a time
  EXPECT_FALSE(game.Read());
  for (int frame = 0; frame < 300; ++frame) {
    game.RetryWaiting();
    if (frame % 101 == 100) {
      EXPECT_FALSE(game.Read());
    }
  }
  EXPECT_EQ(PlacesOf(game.board()), (Places{{40.0, 1}})) << "the last table, while the share stalls";

  OpenShare();
  EXPECT_GT(FramesUntil(game, {{40.0, 1}, {42.0, 7}}), 0);
}

// A race ends while a re-read is on its way: the placing the race end put on the board stays,
// and leaving the result stores the time into what the file holds by then.
TEST_F(ShareStall, ALateTableNeverUndoesTheGamesOwnPlacing) {
  WriteRankingFile(path, {{40.0, 1}});
  RankingFile game(path);
  ASSERT_TRUE(game.Read());

  StallShare();
  EXPECT_FALSE(game.Read());  // the race end's re-read
  const RankingFile::Placing placing = game.Hold(45.0, 2);
  EXPECT_EQ(placing.slot, 1);
  EXPECT_EQ(placing.entries, 1);
  const Places placed = {{40.0, 1}, {45.0, 2}};
  EXPECT_EQ(PlacesOf(game.board()), placed);
  OpenShare();
  for (int frame = 0; frame < 200; ++frame) {
    game.RetryWaiting();
    ::usleep(1000);
  }
  EXPECT_EQ(PlacesOf(game.board()), placed);

  WriteRankingFile(path, {{40.0, 1}, {42.0, 7}});
  game.Store();
  EXPECT_GT(FramesUntil(game, {{40.0, 1}, {42.0, 7}, {45.0, 2}}), 0);
  for (int frame = 0; frame < 20000 && game.waiting(); ++frame) {
    game.RetryWaiting();
    ::usleep(1000);
  }
  EXPECT_FALSE(game.waiting());
  EXPECT_EQ(FilePlaces(path), (Places{{40.0, 1}, {42.0, 7}, {45.0, 2}}));
}

// Leaving the result while the share stalls: the game goes on to the title with the time on
// its board, waiting; once the share answers it is stored.
TEST_F(ShareStall, AStoreWaitsForNoFrameAndIsDoneLater) {
  WriteRankingFile(path, {{40.0, 1}});
  RankingFile game(path);
  ASSERT_TRUE(game.Read());
  game.Hold(45.0, 2);

  StallShare();
  game.Store();
  for (int frame = 0; frame < 200; ++frame) game.RetryWaiting();
  EXPECT_TRUE(game.waiting());
  EXPECT_EQ(PlacesOf(game.board()), (Places{{40.0, 1}, {45.0, 2}})) << "the board shows the time";
  EXPECT_EQ(FilePlaces(path), (Places{{40.0, 1}}));

  OpenShare();
  for (int frame = 0; frame < 20000 && game.waiting(); ++frame) {
    game.RetryWaiting();
    ::usleep(1000);
  }
  EXPECT_FALSE(game.waiting());
  EXPECT_EQ(FilePlaces(path), (Places{{40.0, 1}, {45.0, 2}}));
}

// Quitting while the share stalls does not wait for it: the waiting time goes into a rescue
// file that one line names, and the next game that stores into the ranking puts it in, once.
TEST_F(ShareStall, QuittingNeverWaitsAndTheTimeIsKept) {
  WriteRankingFile(path, {{40.0, 1}});
  {
    RankingFile game(path);
    ASSERT_TRUE(game.Read());
    StallShare();
    game.Hold(45.0, 2);
    game.Store();
    ::testing::internal::CaptureStderr();
    game.FinishWaiting();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(game.waiting());
    ASSERT_EQ(RescueFiles().size(), 1u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(RescueFiles()[0]), std::string::npos) << said;
  }  // the game ends with its file thread still held by the share
  OpenShare();
  RankingFile next(path);
  next.Read();
  next.Store();  // a retirement
  for (int frame = 0; frame < 20000 && next.waiting(); ++frame) {
    next.RetryWaiting();
    ::usleep(1000);
  }
  EXPECT_EQ(FilePlaces(path), (Places{{40.0, 1}, {45.0, 2}}));
  EXPECT_TRUE(RescueFiles().empty());
}

}  // namespace
