// ranking_block_test.cpp -- the 720-byte ranking block: placing, insertion, counting and
// statistics (RankingBlock), and its file as ReadRanking and WriteRanking read and write it
// (RankingBlockFile).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ranking/ranking.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Places holding these times (in order) with codes 1, 2, 3, ...
Places Numbered(const std::vector<double>& times) {
  // Every time passed in gets an entry, in the order given and without sorting, so callers list
  // times from fastest to slowest when they need a ranking in order.
  Places places;
  for (size_t i = 0; i < times.size(); ++i) {
    // The code wraps after 26, the last letter: with thirty times, index 25 gets code 26 and index
    // 26 gets code 1 again, so places 27 to 30 share codes with places 1 to 4.
    places.emplace_back(times[i], static_cast<int32_t>(i % 26) + 1);
  }
  return places;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  // A path that cannot be opened gives an empty vector, which can never equal a 720-byte block, so
  // a lost file fails the comparison instead of stopping the test.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Truncating makes the file exactly as long as the vector, even over a longer old file; an empty
  // vector leaves a file of zero bytes. The stream closes on return, so the bytes are on file
  // before the caller reads them.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a folder of its own in which the ranking file does not exist yet. Because
// nothing else lives there, a test can find leftover temporary files by counting the folder's
// entries.
class RankingBlockFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/tesvari-ranking-XXXXXX";
    dir = ::mkdtemp(templ);
    path = dir + "/TimeRanking.tr";
  }
  // The mode is set back before the removal because deleting entries takes write and search
  // permission on the folder, and a test may have changed it.
  void TearDown() override {
    ::chmod(dir.c_str(), 0755);
    fs::remove_all(dir);
  }
  std::string dir, path;
};

TEST(RankingBlock, EmptyFillHasThirtyEmptySlotsAndAZeroTail) {
  TimeRanking r;
  // Filling the block with a non-zero pattern first exposes any slot that FillEmptyRanking leaves
  // untouched; fresh stack memory might happen to be zero.
  std::memset(&r, 0xAB, sizeof r);
  FillEmptyRanking(r);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(r.rankTime[i], 99999.0);
    EXPECT_EQ(r.rankCode[i], 30);
    EXPECT_TRUE(IsEmptySlot(r, i));
  }
  // The block has 60 slots but only the first 30 are the ranking. The rest hold a time of 0.0 and
  // not the empty mark, so code that ran past slot 29 would take them for very fast times.
  for (int i = 30; i < 60; ++i) {
    EXPECT_EQ(r.rankTime[i], 0.0);
    EXPECT_EQ(r.rankCode[i], 0);
  }
  EXPECT_EQ(CountEntries(r), 0);
}

TEST(RankingBlock, FindPlaceIsTheFirstSlowerSlotSoEqualTimesGoAfter) {
  const TimeRanking r = RankingOf(Numbered({40.0, 41.0, 41.0, 43.5, 50.0}));
  struct Case {
    double t;
    int place;
  } cases[] = {
      {10.0, 0},   {40.0, 1},      // equal to place 1: placed second
      {40.5, 1},   {41.0, 3},      // equal to two entries: after both
      {43.5, 4},   {60.0, 5},      // slower than all: first empty slot
      {99998.9, 5}, {99999.0, kNoPlace},  // only a time below the empty mark places
  };
  // For 41.0, slots 0 to 2 hold 40.0, 41.0 and 41.0, none of them slower; slot 3 with 43.5 is the
  // first that is, hence place 3.
  for (const Case& c : cases) EXPECT_EQ(FindPlace(r, c.t), c.place) << "time " << c.t;
}

TEST(RankingBlock, AFullRankingHasNoPlaceForATimeNotFasterThanPlaceThirty) {
  std::vector<double> times;
  for (int i = 0; i < 30; ++i) times.push_back(30.0 + i);
  // The times run from 30.0 in slot 0 to 59.0 in slot 29, so no slot is empty and a new time has
  // to beat 59.0 to get in.
  const TimeRanking r = RankingOf(Numbered(times));
  EXPECT_EQ(CountEntries(r), 30);
  EXPECT_EQ(FindPlace(r, 59.0), kNoPlace) << "equal to place 30";
  EXPECT_EQ(FindPlace(r, 70.0), kNoPlace);
  EXPECT_EQ(FindPlace(r, 58.99), 29);
}

// Inserting at slot p moves slots p to 30 down by one, so the shift reads one slot beyond the
// ranking and writes up to slot 31.
TEST(RankingBlock, InsertShiftsDownAndPushesPlaceThirtyIntoSlotThirty) {
  std::vector<double> times;
  for (int i = 0; i < 30; ++i) times.push_back(30.0 + i);
  TimeRanking r = RankingOf(Numbered(times));
  r.rankTime[30] = 7.0;  // what slot 30 held before: moves to slot 31
  r.rankCode[30] = 9;
  r.rankTime[32] = 1234.0;  // slots from 32 on are never touched
  r.rankCode[32] = 77;

  const int p = FindPlace(r, 34.5);
  // Slot 4 holds 34.0 and slot 5 holds 35.0, so 34.5 belongs in slot 5. The test stops here on any
  // other answer, since the slots checked below depend on it.
  ASSERT_EQ(p, 5);
  InsertTime(r, p, 34.5, 3);

  EXPECT_EQ(r.rankTime[5], 34.5);
  EXPECT_EQ(r.rankCode[5], 3);
  EXPECT_EQ(r.rankTime[4], 34.0);
  EXPECT_EQ(r.rankTime[6], 35.0) << "the old place 6 moved to place 7";
  EXPECT_EQ(r.rankTime[29], 58.0);
  EXPECT_EQ(r.rankTime[30], 59.0) << "the old place 30 left the ranking into slot 30";
  EXPECT_EQ(r.rankTime[31], 7.0);
  EXPECT_EQ(r.rankCode[31], 9);
  EXPECT_EQ(r.rankTime[32], 1234.0);
  EXPECT_EQ(r.rankCode[32], 77);
  for (int i = 1; i < 30; ++i) EXPECT_LE(r.rankTime[i - 1], r.rankTime[i]);
}

TEST(RankingBlock, AnEqualTimeIsStoredAfterTheOlderEntry) {
  TimeRanking r = RankingOf(Numbered({40.0, 41.0, 42.0, 43.0, 44.0, 45.0}));
  // The first slower entry is 45.0 in slot 5, so the new 44.0 goes there and 45.0 moves to slot 6.
  // Code 26 is not among the codes 1 to 6 already present, which tells the two equal times apart.
  InsertTime(r, FindPlace(r, 44.0), 44.0, 26);
  EXPECT_EQ(r.rankTime[4], 44.0);
  EXPECT_EQ(r.rankCode[4], 5) << "the old place-5 entry stays at place 5";
  EXPECT_EQ(r.rankTime[5], 44.0);
  EXPECT_EQ(r.rankCode[5], 26);
  EXPECT_EQ(CountEntries(r), 7);
}

TEST(RankingBlock, StatisticsAverageEachCodeAndTheOwnCodeOnly) {
  TimeRanking r;
  FillEmptyRanking(r);
  r.rankTime[0] = 40.5, r.rankCode[0] = 2;   // B
  r.rankTime[1] = 41.0, r.rankCode[1] = 3;   // C
  r.rankTime[2] = 41.5, r.rankCode[2] = 2;   // B
  r.rankTime[3] = 50.0, r.rankCode[3] = 99;  // damaged code: not counted anywhere
  r.rankTime[4] = 51.0, r.rankCode[4] = -4;  // damaged code
  r.rankCode[5] = 2;                         // an empty slot never counts, whatever its code

  RankingStats stats;
  // Code 0 stands for a player who has not chosen a code. The sums per code are built all the
  // same; only the own sum stays empty.
  BuildRankingStats(r, 0, stats);
  EXPECT_EQ(stats.codeTimeCount[2], 2.0);
  // The two times of code 2 give (40.5 + 41.5) / 2 = 41.0. Had the empty slot 5 been counted, the
  // count would be 3 and its 99999.0 would swamp the average.
  EXPECT_DOUBLE_EQ(stats.codeTimeSum[2] / stats.codeTimeCount[2], 41.0);
  EXPECT_EQ(stats.codeTimeCount[3], 1.0);
  EXPECT_EQ(stats.codeTimeCount[1], 0.0);
  EXPECT_EQ(stats.ownTimeCount, 0.0) << "no code chosen: no own average";

  // The same stats object is passed again on purpose: a build that added to the old values would
  // give code 2 a count of 4.
  BuildRankingStats(r, 2, stats);
  EXPECT_EQ(stats.ownTimeCount, 2.0);
  EXPECT_DOUBLE_EQ(stats.ownTimeSum / stats.ownTimeCount, 41.0);
  EXPECT_EQ(stats.codeTimeCount[2], 2.0) << "rebuilt from zero, not added to the last build";
}

// A ranking file made by hand, byte by byte: two entries and the empty tail.
std::vector<uint8_t> HandMadeFile() {
  // Sixty times of 8 bytes fill offsets 0 to 479 and sixty codes of 4 bytes fill 480 to 719, least
  // significant byte first. Starting from zero means a small code needs only its first byte set.
  std::vector<uint8_t> bytes(720, 0);
  const uint8_t time41_25[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x44, 0x40};  // 41.25
  const uint8_t time52_5[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x4A, 0x40};   // 52.5
  const uint8_t empty[8] = {0x00, 0x00, 0x00, 0x00, 0xF0, 0x69, 0xF8, 0x40};      // 99999.0
  std::memcpy(&bytes[0], time41_25, 8);
  std::memcpy(&bytes[8], time52_5, 8);
  for (int i = 2; i < 30; ++i) std::memcpy(&bytes[8 * i], empty, 8);
  bytes[480] = 3;        // code C
  bytes[484] = 26;       // code Z
  for (int i = 2; i < 30; ++i) bytes[480 + 4 * i] = 30;
  // A non-zero value in the unused tail makes the round trip stricter: a reader or writer that
  // cleared or rebuilt slots 30 to 59 would lose it.
  bytes[480 + 4 * 40] = 0xFF;  // a code of -1 in slot 40, outside the ranking
  bytes[480 + 4 * 40 + 1] = 0xFF;
  bytes[480 + 4 * 40 + 2] = 0xFF;
  bytes[480 + 4 * 40 + 3] = 0xFF;
  return bytes;
}

TEST_F(RankingBlockFile, ReadsAndWritesTheBlockByteForByte) {
  const std::vector<uint8_t> original = HandMadeFile();
  PutFile(path, original);
  TimeRanking r;
  FillEmptyRanking(r);
  ASSERT_TRUE(ReadRanking(r, path.c_str()));
  EXPECT_EQ(r.rankTime[0], 41.25);
  EXPECT_EQ(r.rankCode[0], 3);
  EXPECT_EQ(r.rankTime[1], 52.5);
  EXPECT_EQ(r.rankCode[1], 26);
  EXPECT_EQ(r.rankCode[40], -1);
  EXPECT_EQ(CountEntries(r), 2);

  // With the file gone, the bytes compared next can only come from WriteRanking and not from the
  // earlier PutFile.
  fs::remove(path);
  ASSERT_TRUE(WriteRanking(r, path.c_str()));
  EXPECT_EQ(FileBytes(path), original);
}

TEST_F(RankingBlockFile, AMissingEmptyOrShortFileReplacesNothing) {
  TimeRanking r = RankingOf(Numbered({40.0, 45.0}));
  const TimeRanking before = r;

  EXPECT_FALSE(ReadRanking(r, path.c_str())) << "missing";
  // 479 bytes end just inside the last time and 719 just inside the last code. Both begin with a
  // valid entry of 41.25, so a partial load would show in the table.
  for (size_t size : {size_t{0}, size_t{1}, size_t{479}, size_t{719}}) {
    std::vector<uint8_t> bytes = HandMadeFile();
    bytes.resize(size);
    PutFile(path, bytes);
    EXPECT_FALSE(ReadRanking(r, path.c_str())) << size << " bytes";
  }
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << "no slot comes from a short file";
}

TEST_F(RankingBlockFile, ALongerFileGivesItsFirst720Bytes) {
  std::vector<uint8_t> bytes = HandMadeFile();
  bytes.push_back(0x55);
  PutFile(path, bytes);
  TimeRanking r;
  FillEmptyRanking(r);
  ASSERT_TRUE(ReadRanking(r, path.c_str()));
  EXPECT_EQ(r.rankTime[0], 41.25);
}

TEST_F(RankingBlockFile, WritingCreatesTheFileAndLeavesNoTemporaryFileBehind) {
  const TimeRanking r = RankingOf(Numbered({33.0}));
  ASSERT_TRUE(WriteRanking(r, path.c_str()));
  // The folder must end up with this one file; a temporary file left beside it would make the
  // count 2.
  EXPECT_EQ(fs::file_size(path), 720u);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(RankingBlockFile, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  const std::vector<uint8_t> original = HandMadeFile();
  PutFile(path, original);
  const TimeRanking r = RankingOf(Numbered({10.0, 11.0}));

  // A disk that fills up after 100 bytes: the write of the new block fails half-way.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write call return an error that WriteRanking can report.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // privileges, and that happens before the checks so that their own output is not cut off.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = WriteRanking(r, path.c_str());
  ::setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_FALSE(written);
  EXPECT_EQ(FileBytes(path), original);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "the half-written temporary file is removed";
}

// Whether WriteRanking stores the block, asked as an ordinary user: root writes anywhere, so a
// test run as root asks from a child process that has become "nobody".
bool WritesAsAnOrdinaryUser(const TimeRanking& ranking, const std::string& path) {
  if (::geteuid() != 0) return WriteRanking(ranking, path.c_str());
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group has to change first, because after giving up root the process may no longer change
    // it. The child's exit status carries the answer: 1 stored, 0 refused, 2 no change of user.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(WriteRanking(ranking, path.c_str()) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal fails this check too, and then counts as not having written.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become nobody";
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(RankingBlockFile, AReadOnlyRankingFileIsNotReplaced) {
  const std::vector<uint8_t> original = HandMadeFile();
  PutFile(path, original);
  // mkdtemp makes the folder accessible to its owner only. Opened up, it would allow a new file to
  // be renamed over the old one, so the refusal has to come from the file's own mode.
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);  // the folder takes new files from anyone
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(WritesAsAnOrdinaryUser(RankingOf(Numbered({10.0})), path));
  EXPECT_EQ(FileBytes(path), original);
  // Nothing but the file's mode changes between the two attempts, which shows that the first was
  // refused because of it.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  EXPECT_TRUE(WritesAsAnOrdinaryUser(RankingOf(Numbered({10.0})), path)) << "writable again";
  EXPECT_NE(FileBytes(path), original);
}

TEST_F(RankingBlockFile, ADirectoryInPlaceOfTheFileIsLeftAlone) {
  fs::create_directory(path);
  TimeRanking r = RankingOf(Numbered({40.0}));
  EXPECT_FALSE(ReadRanking(r, path.c_str()));
  EXPECT_EQ(r.rankTime[0], 40.0);
  EXPECT_FALSE(WriteRanking(r, path.c_str()));
  EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(RankingBlockFile, WritingKeepsTheFilesPermissions) {
  PutFile(path, HandMadeFile());
  // The mode is set with chmod because the umask would strip bits from a mode given at creation; a
  // umask of 022, for example, turns 0664 into 0644.
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  ASSERT_TRUE(WriteRanking(RankingOf(Numbered({12.0})), path.c_str()));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0664u) << "the shared folder's other PCs must still write it";
}

}  // namespace
