// ranking_journal_test.cpp -- the journals beside the shared ranking: a time that another PC's
// store overwrote comes back; a time that no longer places never does; damaged, foreign or odd
// files in the journal folder are ignored; the ranking file stays the plain 720-byte block.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ranking/ranking.h"
#include "ranking/ranking_file.h"
#include "ranking/ranking_journal.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

TimeRanking FileRanking(const std::string& path) {
  TimeRanking r;
  FillEmptyRanking(r);
  ReadRanking(r, path.c_str());
  return r;
}

// A journal as the game writes it, built here byte by byte.
std::string JournalBytes(const Places& times) {
  std::string bytes = "TESVARI-TIMES-1\n";
  for (const auto& [t, code] : times) {
    unsigned char rec[24] = {};
    std::memcpy(rec, &t, 8);
    std::memcpy(rec + 8, &code, 4);
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 16; ++i) h = (h ^ rec[i]) * 1099511628211ull;
    std::memcpy(rec + 16, &h, 8);
    bytes.append(reinterpret_cast<const char*>(rec), sizeof rec);
  }
  return bytes;
}

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tesvari-journal-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/TimeRanking.tr";
    journals = dir + "/TimeRanking.tr.d";
  }
  void TearDown() override { fs::remove_all(dir); }

  // A game that finishes a race with time t and leaves the result, as the game does.
  void StoreAsAGame(::RankingFile& game, double t, int32_t code) {
    game.Read();
    game.Hold(t, code);
    game.Store();
    ASSERT_FALSE(game.waiting());
  }

  // What the game's board shows after the title's re-read.
  Places ShownBy(::RankingFile& game) {
    game.Read();
    return PlacesOf(game.board());
  }

  std::string dir, path, journals;
};

// Another PC's store, made without seeing this game's time (its lock did not reach here),
// overwrites the file: every game's next read shows the time again, and the next store puts it
// back into the file.
TEST_F(Journal, AnOverwrittenTimeComesBackAtTheNextReadAndStore) {
  ::RankingFile a(path), b(path);
  StoreAsAGame(a, 45.0, 2);
  ASSERT_TRUE(WriteRanking(RankingOf({{42.0, 7}}), path.c_str()));  // the other PC's table

  const auto both = Places{{42.0, 7}, {45.0, 2}};
  EXPECT_EQ(ShownBy(a), both);
  EXPECT_EQ(ShownBy(b), both);
  EXPECT_EQ(FilePlaces(path), (Places{{42.0, 7}}));
  ShownBy(b);
  b.Store();  // a retirement: nothing of its own, but the file is written
  EXPECT_EQ(FilePlaces(path), both);
}

// The same time by the same code in two races is two entries, and both come back; the same
// time by another code is another entry.
TEST_F(Journal, EqualTimesComeBackAsOftenAsTheyWereStored) {
  ::RankingFile a(path), b(path), c(path);
  StoreAsAGame(a, 45.0, 2);
  StoreAsAGame(b, 45.0, 2);
  StoreAsAGame(c, 45.0, 3);
  ASSERT_TRUE(WriteRanking(RankingOf({{45.0, 2}}), path.c_str()));
  EXPECT_EQ(ShownBy(a),
            (Places{{45.0, 2}, {45.0, 2}, {45.0, 3}}));
}

// An entry stored by a build without journals is not taken for a new race's equal time: the
// new one is stored beside it, as one PC alone always did, and comes back after an overwrite.
TEST_F(Journal, AnEqualEntryFromBeforeTheJournalsIsNotTakenForTheNewTime) {
  ASSERT_TRUE(WriteRanking(RankingOf({{40.0, 5}, {45.0, 2}}), path.c_str()));
  ::RankingFile a(path), b(path);
  StoreAsAGame(a, 45.0, 2);
  const auto expected = Places{{40.0, 5}, {45.0, 2}, {45.0, 2}};
  EXPECT_EQ(FilePlaces(path), expected);
  StoreAsAGame(b, 45.0, 2);  // and once more, by another game
  const auto three = Places{
      {40.0, 5}, {45.0, 2}, {45.0, 2}, {45.0, 2}};
  EXPECT_EQ(FilePlaces(path), three);
  ASSERT_TRUE(WriteRanking(RankingOf({{40.0, 5}, {45.0, 2}}), path.c_str()));  // overwritten
  EXPECT_EQ(ShownBy(a), three);
}

// Where no journal can hold the time (the journal folder's name is taken by a file), it is
// stored as before. A time of zero, which no race gives, is no time: the file is written without
// it, and nothing waits.
TEST_F(Journal, ATimeNoJournalHoldsIsStoredAsBefore) {
  struct Case {
    const char* what;
    double t;
    bool folderTaken;
  };
  const Case cases[] = {{"the folder's name taken", 45.0, true}, {"a time of zero", 0.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(journals);
    if (c.folderTaken) std::ofstream(journals) << "not a folder";
    ASSERT_TRUE(WriteRanking(RankingOf({{40.0, 5}}), path.c_str()));
    ::RankingFile game(path);
    StoreAsAGame(game, c.t, 2);
    const TimeRanking expected =
        c.t == 0.0 ? RankingOf({{40.0, 5}}) : RankingOf({{40.0, 5}, {c.t, 2}});
    EXPECT_EQ(FilePlaces(path), PlacesOf(expected));
    EXPECT_EQ(fs::is_regular_file(journals), c.folderTaken);
  }
}

// Thirty better times pushed a journalled time out: it is never brought back, and journals
// whose every time is out (and that are no longer written to) are removed by the next store.
TEST_F(Journal, ATimeThatNoLongerPlacesIsNeverBroughtBack) {
  ::RankingFile a(path);
  StoreAsAGame(a, 90.0, 2);
  Places better;
  for (int i = 0; i < 30; ++i) better.push_back({30.0 + i, 3});
  ASSERT_TRUE(WriteRanking(RankingOf(better), path.c_str()));
  ::RankingFile b(path);
  EXPECT_EQ(ShownBy(b), better);

  std::vector<std::string> old;
  for (const auto& entry : fs::directory_iterator(journals)) old.push_back(entry.path());
  ASSERT_EQ(old.size(), 1u);
  const struct timespec times[2] = {{std::time(nullptr) - 3600, 0},
                                    {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, old[0].c_str(), times, 0), 0);
  StoreAsAGame(b, 29.0, 4);
  EXPECT_FALSE(fs::exists(old[0])) << "a journal with nothing that places is removed";
  EXPECT_EQ(FilePlaces(path).front(), (std::pair<double, int32_t>{29.0, 4}));
}

// Whatever else lies in the journal folder is ignored, never fatal and never waited for; only
// the sound journal's time comes in.
TEST_F(Journal, DamagedForeignAndOddJournalFilesAreIgnored) {
  fs::create_directory(journals);
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string badHash = JournalBytes({{41.0, 5}});
  badHash[20] ^= 1;
  std::string huge = JournalBytes({{41.5, 5}});
  huge.resize(kJournalMaxBytes + 24, '\0');
  const Case cases[] = {
      {"good.tj", JournalBytes({{44.0, 6}})},
      {"random.tj", "\x13\x37 not a journal at all"},
      {"badhash.tj", badHash},
      {"cut.tj", JournalBytes({{42.0, 5}}).substr(0, 16 + 23)},
      {"foreign-header.tj", "OTHER-TIMES-1\n\n\n" + JournalBytes({{42.5, 5}}).substr(16)},
      {"odd-values.tj",
       JournalBytes({{std::nan(""), 5}, {-3.0, 5}, {99999.0, 5}, {43.0, 0}, {43.0, 27}})},
      {"huge.tj", huge},
      {"notes.txt", JournalBytes({{43.5, 5}})},  // not a journal's name
      {"empty.tj", ""},
  };
  for (const Case& c : cases) std::ofstream(journals + "/" + c.name, std::ios::binary) << c.bytes;
  ASSERT_EQ(::mkfifo((journals + "/fifo.tj").c_str(), 0644), 0);
  fs::create_directory(journals + "/folder.tj");
  ASSERT_EQ(::symlink("/dev/zero", (journals + "/device.tj").c_str()), 0);

  ::RankingFile game(path);
  EXPECT_EQ(ShownBy(game), (Places{{44.0, 6}}));
  EXPECT_EQ(ReadJournals(journals).size(), 1u);
}

// One PC alone: the file is exactly the block the placing rule gives, as without journals.
TEST_F(Journal, OnePcAloneWritesTheSameBlock) {
  ::RankingFile game(path);
  TimeRanking expected;
  FillEmptyRanking(expected);
  for (double t : {50.0, 40.0, 45.0, 40.0, 60.0}) {
    StoreAsAGame(game, t, 3);
    InsertTime(expected, FindPlace(expected, t), t, 3);
    const TimeRanking stored = FileRanking(path);
    EXPECT_EQ(std::memcmp(&stored, &expected, sizeof stored), 0) << "after " << t;
  }
  EXPECT_EQ(fs::file_size(path), 720u);
}

}  // namespace
