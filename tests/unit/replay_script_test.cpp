// The replay harness's key script, command line and frame report.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "app/replay_script.h"
#include "game/game_context.h"

namespace {

TEST(KeyScript, KeysKeepTheirStateUntilChanged) {
  KeyScript keys;
  std::string error;
  // Besides key lines, the script has a comment line, an empty line and a comment after a key
  // line; all three must be skipped without an error.
  ASSERT_TRUE(keys.Parse("# start a game\n"
                         "3 Enter down\n"
                         "\n"
                         "5 Enter up   # released\n"
                         "10 LShift down\n"
                         "10 Left down\n"
                         "12 Left up\n",
                         error))
      << error;
  // A change counts from its own frame on: Enter, down at 3 and up at 5, is held in frames 3 and
  // 4. LShift has no up line and so is still held at 5000, while keys the script does not name
  // read as released.
  struct Case {
    int key;
    long frame;
    bool down;
  } cases[] = {
      {kKeyEnter, 2, false},     {kKeyEnter, 3, true},     {kKeyEnter, 4, true},
      {kKeyEnter, 5, false},     {kKeyLeftShift, 9, false}, {kKeyLeftShift, 10, true},
      {kKeyLeftShift, 5000, true}, {kKeyLeft, 11, true},     {kKeyLeft, 12, false},
      {kKeyRight, 11, false},    {kKeyEscape, 3, false},
  };
  // The frames are not asked in ascending order (5000 comes before 11), so an answer may depend
  // only on the key and frame given, not on earlier calls.
  for (const Case& c : cases) {
    EXPECT_EQ(keys.IsDown(c.key, c.frame), c.down) << "key " << c.key << " frame " << c.frame;
  }
}

// Every name a script may use reaches the game as that key and no other: each key pressed
// alone, on a frame of its own, reads as held there while every other key reads as released.
TEST(KeyScript, EachNameHoldsItsOwnKey) {
  struct Name {
    const char* name;
    int key;
  };
  const Name names[] = {
      {"Escape", kKeyEscape}, {"Backspace", kKeyBackspace}, {"Enter", kKeyEnter},
      {"LShift", kKeyLeftShift}, {"B", kKeyB}, {"Left", kKeyLeft}, {"Right", kKeyRight},
      {"Up", kKeyUp}, {"R", kKeyR}, {"F1", kKeyF1},
  };
  std::string script;
  for (size_t i = 0; i < std::size(names); ++i) {
    // Entry i goes down on frame 2i + 1 and up on the next: Escape is held on frame 1 alone,
    // Backspace on frame 3, and so on to F1 on frame 19. No two keys are held together.
    const std::string frame = std::to_string(2 * i + 1);
    script += frame + " " + names[i].name + " down\n" + std::to_string(2 * i + 2) + " " +
              names[i].name + " up\n";
  }
  KeyScript keys;
  std::string error;
  ASSERT_TRUE(keys.Parse(script, error)) << error;
  for (size_t i = 0; i < std::size(names); ++i) {
    for (const Name& other : names) {
      // Comparing addresses expects true for the pressed entry alone, so two names that shared a
      // key value would fail here.
      EXPECT_EQ(keys.IsDown(other.key, static_cast<long>(2 * i + 1)), &other == &names[i])
          << names[i].name << " pressed, " << other.name << " read";
    }
  }
}

TEST(KeyScript, TheLaterLineWinsWithinAFrameEvenWhenWrittenOutOfOrder) {
  KeyScript keys;
  std::string error;
  // Frame 8 has an up on the first line and a down on the third, with frame 2 written between
  // them. Ordering the lines by frame must keep the written order within a frame, or B would read
  // as released from frame 8 on.
  ASSERT_TRUE(keys.Parse("8 B up\n2 B down\n8 B down\n", error)) << error;
  EXPECT_TRUE(keys.IsDown(kKeyB, 2));
  EXPECT_TRUE(keys.IsDown(kKeyB, 9));
}

TEST(KeyScript, AMalformedLineIsReportedWithItsNumber) {
  const char* bad[] = {
      "1 Enter down\nx Enter down\n",   // line 2: no frame number
      "1 Enter down\n0 Enter down\n",   // frames count from 1
      "1 Enter down\n2 Space down\n",   // unknown key
      "1 Enter down\n2 Enter pressed\n",
      "1 Enter down\n2 Enter\n",
      "1 Enter down\n2 Enter down now\n",
  };
  for (const char* text : bad) {
    KeyScript keys;
    std::string error;
    EXPECT_FALSE(keys.Parse(text, error)) << text;
    // A search with rfind limited to position 0 tests whether the message starts with this text.
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

TEST(ReplayOptions, ReadsEveryOption) {
  const char* argv[] = {"tesvari-replay", "--seed", "42", "--frames", "900", "--keys", "k.txt",
                        "--shot", "10:/tmp/a.png", "--shot", "10:/tmp/b.png", "--shot",
                        "700:c.png", "--pace", "--report", "--shots-only"};
  ReplayOptions o;
  std::string error;
  // The array has no null pointer at its end, so the parser has to go by the count.
  ASSERT_TRUE(ParseReplayOptions(sizeof argv / sizeof *argv, argv, o, error)) << error;
  EXPECT_TRUE(o.hasSeed);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.frames, 900);
  EXPECT_EQ(o.keysFile, "k.txt");
  // Three shots give two entries because they are grouped by frame; frame 10 keeps both of its
  // paths in the order given.
  ASSERT_EQ(o.shots.size(), 2u);
  EXPECT_EQ(o.shots[10], (std::vector<std::string>{"/tmp/a.png", "/tmp/b.png"}));
  EXPECT_EQ(o.shots[700], std::vector<std::string>{"c.png"});
  EXPECT_TRUE(o.pace);
  EXPECT_TRUE(o.report);
  EXPECT_TRUE(o.shotsOnly);
  EXPECT_FALSE(o.null);
}

// --help stops the reading where it stands: nothing after it is refused.
TEST(ReplayOptions, HelpAsksForTheUsageOnly) {
  // The second command line has --fast after -h. On its own that option is refused, so success
  // here shows that reading stopped at the help request.
  for (std::vector<const char*> args : {std::vector<const char*>{"r", "--help"},
                                        {"r", "--frames", "5", "-h", "--fast"}}) {
    ReplayOptions o;
    std::string error;
    EXPECT_TRUE(ParseReplayOptions(static_cast<int>(args.size()), args.data(), o, error)) << error;
    EXPECT_TRUE(o.help);
  }
  EXPECT_NE(std::string(kReplayUsage).find("usage: tesvari-replay"), std::string::npos);
  EXPECT_NE(std::string(kReplayUsage).find("--shots-only"), std::string::npos);
}

TEST(ReplayOptions, RefusesWhatItCannotUse) {
  // Among these are a missing value, a negative or non-numeric number, a shot without a path, a
  // shot with an empty path and a shot on frame 0, since frames count from 1.
  std::vector<std::vector<const char*>> bad = {
      {"r", "--frames"},        {"r", "--frames", "-3"}, {"r", "--seed", "x"},
      {"r", "--shot", "10"},    {"r", "--shot", "0:a.png"}, {"r", "--shot", "5:"},
      {"r", "--null"},          {"r", "--fast"},
  };
  for (const auto& args : bad) {
    ReplayOptions o;
    std::string error;
    EXPECT_FALSE(ParseReplayOptions(static_cast<int>(args.size()), args.data(), o, error))
        << args.back();
    // A refusal without a message would leave the user without a reason.
    EXPECT_FALSE(error.empty());
  }
}

TEST(FrameReport, GivesMedianAndNearestRankP99PerScreen) {
  std::vector<double> race;
  for (int i = 1; i <= 200; ++i) race.push_back(i);  // 1..200 ms
  // For 200 frames the median is the mean of 100 and 101, and the 99th percentile is the value at
  // rank 0.99 * 200 = 198. The times 51 to 200 are over 50 ms, which makes 150 slow frames. Title
  // is reported first although race is passed first, and its unsorted times must be sorted before
  // ranking.
  const std::string report = FrameReport({{"race", race}, {"title", {4.0, 2.0, 3.0}}});
  EXPECT_EQ(report,
            "screen=title frames=3 median_ms=3.000 p99_ms=4.000 max_ms=4.000 slow=0\n"
            "screen=race frames=200 median_ms=100.500 p99_ms=198.000 max_ms=200.000 slow=150\n");
  EXPECT_STREQ(ScreenName(kCodeSelect), "codeselect");
  EXPECT_STREQ(ScreenName(kRaceSetup), "racesetup");
}

// Three frames of 2 s in 400 leave the 99th percentile at the ordinary frame's time: the longest
// frame and the count of slow ones show them. A frame of exactly 50 ms is not counted as slow.
TEST(FrameReport, ShowsTheLongFramesThatTheP99PassesOver) {
  // With the three long frames there are 400, so the 99th percentile is at rank 396. Sorted, 396
  // frames of 10 ms come first, then the 50 ms one, so rank 396 is the last ordinary frame.
  std::vector<double> title(397, 10.0);
  title[100] = 50.0;
  // The long frames go into the middle, so a maximum taken from the last element of the unsorted
  // list would be wrong.
  for (double ms : {2000.0, 2100.0, 1900.0}) title.insert(title.begin() + 50, ms);
  // A single frame is its own median, percentile and maximum; at 50.001 ms it is just over the
  // limit and counts as slow.
  const std::string report = FrameReport({{"title", title}, {"racesetup", {50.001}}});
  EXPECT_EQ(report,
            "screen=title frames=400 median_ms=10.000 p99_ms=10.000 max_ms=2100.000 slow=3\n"
            "screen=racesetup frames=1 median_ms=50.001 p99_ms=50.001 max_ms=50.001 slow=1\n");
}

}  // namespace
