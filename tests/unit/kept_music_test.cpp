// kept_music_test.cpp -- the music switch kept from one run to the next: a run that starts with
// the music kept off is silent and says BGM:OFF from its first frame, with no other kit call
// changed; a run with the music kept on (or with nothing kept) makes exactly the calls it
// always made; each press of B is handed on to be kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recording_kit.h"

namespace {

using ::testing::ElementsAre;

// Keeps the switch as a settings file would, and remembers what it was told.
class FakeKeeper : public SettingsKeeper {
 public:
  explicit FakeKeeper(bool on) : on_(on) {}
  bool MusicKeptOn() override { return on_; }
  void KeepMusicOn(bool on) override {
    on_ = on;
    told.push_back(on);
  }
  std::vector<bool> told;

 private:
  bool on_;
};

// Every call of frames 0 (start-up) to `frames`, with its frame.
std::vector<std::string> Log(GameRun& run, int frames) {
  run.RunToFrame(frames);
  std::vector<std::string> out;
  for (int f = 0; f <= frames; ++f) {
    for (const std::string& call : run.kit.Calls(f)) out.push_back(std::to_string(f) + ": " + call);
  }
  return out;
}

TEST(KeptMusic, KeptOnOrNothingKeptMakesTheSameCallsAsEver) {
  GameRun plain;
  GameRun keptOn(false);
  FakeKeeper on(true);
  keptOn.settings = &on;
  keptOn.StartUp();
  EXPECT_EQ(Log(keptOn, 90), Log(plain, 90));
  EXPECT_TRUE(on.told.empty());
}

TEST(KeptMusic, KeptOffStartsSilentAndSaysSoFromTheFirstFrame) {
  GameRun plain;
  GameRun keptOff(false);
  FakeKeeper off(false);
  keptOff.settings = &off;
  keptOff.StartUp();
  const int music = keptOff.ctx().assets.musicSound;
  // The loop starts at volume 0: no sound is heard before it is silenced.
  std::vector<std::string> startUp = keptOff.kit.Calls(0);
  std::vector<std::string> expected = plain.kit.Calls(0);
  const std::string start = "StartSound " + std::to_string(music) + ", 3, 1";
  auto at = std::find(expected.begin(), expected.end(), start);
  ASSERT_NE(at, expected.end());
  expected.insert(at, "SetSoundVolume 0, " + std::to_string(music));
  EXPECT_EQ(startUp, expected);
  EXPECT_EQ(keptOff.ctx().musicOn, 0);

  keptOff.kit.SetTextWidth("BGM:OFF", 71);
  keptOff.RunToFrame(3);
  for (int f = 1; f <= 3; ++f) {
    const std::vector<std::string> texts = keptOff.kit.Calls(f, "DrawFormattedText");
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find("815, 540, 0xffffff, " +
                                std::to_string(keptOff.ctx().assets.meiryo30Font) +
                                ", \"BGM:OFF\""),
              std::string::npos)
        << "frame " << f << ": " << texts.back();
  }
  EXPECT_TRUE(keptOff.kit.AllCalls("SetSoundVolume").size() == 1u) << "no other volume change";
}

TEST(KeptMusic, EachPressOfBIsKeptAndBSwitchesAKeptOffMusicOn) {
  GameRun run(false);
  FakeKeeper off(false);
  run.settings = &off;
  run.StartUp();
  const int music = run.ctx().assets.musicSound;
  run.kit.HoldKey(kKeyB, 5, 20);
  run.kit.HoldKey(kKeyB, 30, 31);
  run.RunToFrame(40);
  EXPECT_THAT(run.kit.AllCalls("SetSoundVolume"),
              ElementsAre("frame 0: SetSoundVolume 0, " + std::to_string(music),
                          "frame 5: SetSoundVolume 255, " + std::to_string(music),
                          "frame 30: SetSoundVolume 0, " + std::to_string(music)));
  EXPECT_THAT(off.told, ElementsAre(true, false));
  EXPECT_FALSE(off.MusicKeptOn());
}

}  // namespace
