// language_test.cpp -- the language of the texts, chosen from the environment as the game's main
// chooses it, against the recording kit: one road per setting through the code and time-of-day
// screens, a race to a retirement, the result, the title and the controls panel. None of the
// locales below but C and C.UTF-8 is installed here; the choice must not depend on that.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/language.h"
#include "ranking/ranking.h"
#include "recording_kit.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The variables gettext reads, set as a case says for its life and put back afterwards.
class LocaleSettings {
 public:
  using Settings = std::vector<std::pair<const char*, const char*>>;
  explicit LocaleSettings(const Settings& settings) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name,
                          value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    for (const auto& [name, value] : settings) setenv(name, value, 1);
  }
  ~LocaleSettings() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The road, frame by frame. Code "A" has a stored time, so the HUD's best time and the title's
// own average are drawn.
constexpr int kCodeFrame = 150;    // the code screen (from 123), faded in
constexpr int kTimeFrame = 220;    // the time of day (from 190), "random" shown
constexpr int kRaceFrame = 265;    // the race (set up on 261), early morning drawn for "random"
constexpr int kResultFrame = 280;  // the retirement (the car put off the course on 271)
constexpr int kTitleFrame = 330;   // the title again (from 291)
constexpr int kPanelFrame = 336;   // F1 on 335: the controls panel over the title
constexpr int kLastFrame = 340;

// Plays the road with the texts of a language.
void PlayRoad(GameRun& run, const GameTexts& texts) {
  TimeRanking stored;
  FillEmptyRanking(stored);
  stored.rankTime[0] = 45.5;
  stored.rankCode[0] = 1;
  ASSERT_TRUE(WriteRanking(stored, run.Path(kRankingFile).c_str()));
  run.StartUp(texts);
  RecordingKit& kit = run.kit;
  kit.HoldKey(kKeyEnter, 3, 3);      // the title hands over on 63, the gate on 123
  kit.HoldKey(kKeyEnter, 130, 130);  // code "A": time of day from 190
  kit.HoldKey(kKeyEnter, 200, 200);  // "random": set-up and race on 261
  kit.HoldKey(kKeyBackspace, 290, 290);
  kit.HoldKey(kKeyF1, 335, 335);
  ASSERT_TRUE(run.RunToFrame(270));
  run.ctx().race.carPos = MakeVec3(5.0f, 10.0f, -400.0f);  // off the course before the line
  ASSERT_TRUE(run.RunToFrame(kLastFrame));
  ASSERT_EQ(run.ctx().race.raceEnded, 0) << "the result was left";
}

std::vector<std::string> TextsDrawn(const RecordingKit& kit, int frame) {
  std::vector<std::string> out;
  for (const std::string& line : kit.Calls(frame, "DrawFormattedText")) {
    out.push_back(line.substr(line.find('"')));
  }
  return out;
}

// What each screen draws in English, from the catalogue.
void ExpectEnglishRoad(const RecordingKit& kit) {
  EXPECT_THAT(TextsDrawn(kit, kCodeFrame), Contains(HasSubstr("Choose your player code")));
  EXPECT_THAT(TextsDrawn(kit, kTimeFrame), Contains(HasSubstr("Choose the time of day")));
  EXPECT_THAT(TextsDrawn(kit, kTimeFrame), Contains("\"← Random →\""));
  EXPECT_THAT(TextsDrawn(kit, kRaceFrame), Contains("\"YOURCODE:A  BEST TIME:A 45.50s\""));
  EXPECT_THAT(TextsDrawn(kit, kRaceFrame), Contains("\"Morning\""));
  EXPECT_THAT(TextsDrawn(kit, kResultFrame), Contains("\"Retired\""));
  EXPECT_THAT(TextsDrawn(kit, kTitleFrame), Contains("\"Your average (A): 45.50s\""));
  EXPECT_THAT(TextsDrawn(kit, kTitleFrame), Contains("\"F1: controls    B: music on/off\""));
  EXPECT_THAT(TextsDrawn(kit, kRaceFrame), Contains("\"Throttle: Left Shift or Up    Steer: Left, Right\""));
  EXPECT_THAT(TextsDrawn(kit, kResultFrame), Contains("\"R: race again\""));
  EXPECT_THAT(TextsDrawn(kit, kPanelFrame), Contains("\"Controls\""));
  EXPECT_THAT(TextsDrawn(kit, kPanelFrame), Contains("\"Left Shift, Up\""));
  // Every text a player reads is English: nothing but ASCII and the choice arrows.
  for (int f = 1; f <= kLastFrame; ++f) {
    for (std::string text : TextsDrawn(kit, f)) {
      for (const char* arrow : {"←", "→"}) {
        for (size_t at; (at = text.find(arrow)) != std::string::npos;) text.erase(at, 3);
      }
      for (unsigned char c : text) ASSERT_LT(c, 0x80) << "frame " << f << ": " << text;
    }
  }
}

// Every text of a set, in one list, to compare sets whole.
std::vector<std::string> AllTexts(const GameTexts& t) {
  std::vector<std::string> all = {t.windowTitle,    t.ownAverage,   t.arrowChoice,
                                  t.codeSelectHelp, t.timeSelectHelp, t.clearPercent,
                                  t.bestTimeNone,   t.bestTime,     t.retired,
                                  t.resultTime,     t.placeOfCount, t.gapToPlace,
                                  t.firstOfCount,   t.outOfRanking, t.gapToLast,
                                  t.pauseHint,      t.titleHint,    t.startHint,
                                  t.resultHint,     t.controlsTitle, t.controlsClose};
  all.insert(all.end(), t.timeNames, t.timeNames + 6);
  all.insert(all.end(), t.controlsHeads, t.controlsHeads + 3);
  for (const auto& row : t.controlsRows) all.insert(all.end(), row, row + 3);
  return all;
}

// The Japanese catalogue: the original texts byte for byte, with the lines that name keys.
void ExpectJapaneseRoad(const GameTexts& texts, const RecordingKit& kit) {
  EXPECT_EQ(AllTexts(texts), AllTexts(Texts()));
  EXPECT_THAT(TextsDrawn(kit, kTitleFrame), Contains("\"F1：操作方法　　B：BGM オン・オフ\""));
  EXPECT_THAT(TextsDrawn(kit, kRaceFrame),
              Contains("\"アクセル：左Shift または ↑　　ハンドル：← →\""));
  EXPECT_THAT(TextsDrawn(kit, kRaceFrame), Contains(HasSubstr("最速タイム")));
  EXPECT_THAT(TextsDrawn(kit, kResultFrame), Contains("\"リタイア\""));
  EXPECT_THAT(TextsDrawn(kit, kResultFrame), Contains("\"R：もう一度走る\""));
  EXPECT_THAT(TextsDrawn(kit, kPanelFrame), Contains("\"操作方法\""));
}

enum class TextSet { kOriginal, kJapanese, kEnglish };

struct LocaleCase {
  const char* name;
  LocaleSettings::Settings settings;
  TextSet set;
};

const LocaleCase kCases[] = {
    {"English", {{"LANG", "en_US.UTF-8"}}, TextSet::kEnglish},
    {"GermanThenFrenchHaveNoCatalogue", {{"LANGUAGE", "de:fr"}, {"LANG", "de_DE.UTF-8"}},
     TextSet::kEnglish},
    {"MessagesBeforeLang", {{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}},
     TextSet::kEnglish},
    {"Japanese", {{"LANG", "ja_JP.UTF-8"}}, TextSet::kJapanese},
    {"C", {{"LC_ALL", "C"}}, TextSet::kOriginal},
    {"CUtf8", {{"LANG", "C.UTF-8"}}, TextSet::kOriginal},
    {"Nothing", {}, TextSet::kOriginal},
    // The two ways the manual gives on a desktop in another language: Japanese, and the
    // original texts exactly.
    {"LanguageJapaneseFirst", {{"LANGUAGE", "ja"}, {"LANG", "en_US.UTF-8"}}, TextSet::kJapanese},
    {"AllC", {{"LC_ALL", "C"}, {"LANGUAGE", "en"}, {"LANG", "en_US.UTF-8"}}, TextSet::kOriginal},
};

TEST(Language, EachSettingDrawsItsTextSetOnEveryScreen) {
  // The original road: the texts every other test of the game expects.
  GameRun original(false);
  PlayRoad(original, Texts());
  EXPECT_THAT(TextsDrawn(original.kit, kRaceFrame), Contains(HasSubstr("最速タイム")));
  EXPECT_THAT(TextsDrawn(original.kit, kPanelFrame), Contains("\"操作方法\""));
  EXPECT_THAT(TextsDrawn(original.kit, kTitleFrame), Not(Contains(HasSubstr("F1："))))
      << "the original title names no key of its own";

  for (const LocaleCase& c : kCases) {
    SCOPED_TRACE(c.name);
    GameTexts texts;
    {
      LocaleSettings settings(c.settings);
      texts = PlayersTexts(LOCALE_DIR);
    }
    EXPECT_EQ(texts.translated, c.set != TextSet::kOriginal);
    GameRun run(false);
    PlayRoad(run, texts);
    if (c.set == TextSet::kEnglish) {
      ExpectEnglishRoad(run.kit);
      continue;
    }
    if (c.set == TextSet::kJapanese) {
      ExpectJapaneseRoad(texts, run.kit);
      continue;
    }
    for (int f = 0; f <= kLastFrame; ++f) {
      ASSERT_EQ(run.kit.Output(f), original.kit.Output(f)) << "frame " << f;
    }
  }
}

// Where the Japanese catalogue is missing, Japanese reads the original texts, not English.
TEST(Language, JapaneseWithoutItsCatalogueReadsTheOriginalTexts) {
  namespace fs = std::filesystem;
  const std::string folder =
      (fs::temp_directory_path() / ("tesvari-locale-" + std::to_string(::getpid()))).string();
  fs::create_directories(folder + "/en/LC_MESSAGES");
  fs::copy_file(std::string(LOCALE_DIR) + "/en/LC_MESSAGES/tesvari.mo",
                folder + "/en/LC_MESSAGES/tesvari.mo");
  {
    LocaleSettings settings(LocaleSettings::Settings{{"LANG", "ja_JP.UTF-8"}});
    EXPECT_EQ(ChosenCatalogue(folder), "");
    EXPECT_EQ(ChosenCatalogue(LOCALE_DIR), "ja");
  }
  {
    LocaleSettings settings(LocaleSettings::Settings{{"LANG", "de_DE.UTF-8"}});
    EXPECT_EQ(ChosenCatalogue(folder), "en");
  }
  fs::remove_all(folder);
}

TEST(Language, TheLookUpLeavesTheProcessAsItWas) {
  LocaleSettings settings(LocaleSettings::Settings{{"LANGUAGE", "de:fr"}, {"LANG", "de_DE.UTF-8"}});
  const std::string before = std::setlocale(LC_MESSAGES, nullptr);
  EXPECT_TRUE(PlayersTexts(LOCALE_DIR).translated);
  EXPECT_STREQ(std::getenv("LANGUAGE"), "de:fr");
  EXPECT_EQ(std::setlocale(LC_MESSAGES, nullptr), before);
  // The numbers of the texts keep their point whatever the language.
  char number[16];
  std::snprintf(number, sizeof number, "%.2f", 45.5);
  EXPECT_STREQ(number, "45.50");
}

// Where the game finds no catalogue at all, every language reads the original texts.
TEST(Language, WithoutCataloguesTheOriginalTextsStay) {
  LocaleSettings settings(LocaleSettings::Settings{{"LANG", "en_US.UTF-8"}});
  EXPECT_EQ(ChosenCatalogue("/nonexistent"), "");
  EXPECT_FALSE(PlayersTexts("/nonexistent").translated);
  EXPECT_EQ(ChosenCatalogue(LOCALE_DIR), "en");
}

// The names of the times of day are kept whole; one longer than its field loses whole characters
// only, never half of one.
TEST(Language, TimeNamesAreKeptWhole) {
  LocaleSettings settings(LocaleSettings::Settings{{"LANG", "en_US.UTF-8"}});
  GameRun english(false);
  english.StartUp(PlayersTexts(LOCALE_DIR));
  const GameTexts& t = english.ctx().texts;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(english.ctx().timeNames[i], t.timeNames[i]) << i;
  EXPECT_STREQ(english.ctx().timeNames[1], "Morning");

  GameRun tooLong(false);
  tooLong.StartUp(MakeTexts([](const char* original) -> const char* {
    return std::strcmp(original, "早朝") == 0 ? "早朝早朝早朝早朝早朝早朝早朝早朝" : original;
  }));
  const std::string kept = tooLong.ctx().timeNames[1];
  EXPECT_EQ(kept.size(), 30u) << "fifteen of the sixteen characters in 31 bytes";
  EXPECT_EQ(kept, std::string(tooLong.ctx().texts.timeNames[1], 0, 30));
}

// A compiled catalogue (GNU .mo, little-endian, no hash table: gettext then searches the sorted
// message ids) at catalogues/LANGUAGE/LC_MESSAGES/tesvari.mo.
void WriteCatalogue(const std::string& catalogues, const std::string& language,
                    std::map<std::string, std::string> messages) {
  messages[""] = "Content-Type: text/plain; charset=UTF-8\n";  // the header entry
  const std::string folder = catalogues + "/" + language + "/LC_MESSAGES";
  std::filesystem::create_directories(folder);
  const uint32_t n = static_cast<uint32_t>(messages.size());
  std::string tables, strings;
  auto word = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
  };
  const uint32_t stringsAt = 28 + 16 * n;
  std::string ids, translations;
  for (int pass = 0; pass < 2; ++pass) {  // the ids' table, then the translations'
    for (const auto& [id, translation] : messages) {
      const std::string& text = pass == 0 ? id : translation;
      word(pass == 0 ? ids : translations, static_cast<uint32_t>(text.size()));
      word(pass == 0 ? ids : translations, stringsAt + static_cast<uint32_t>(strings.size()));
      strings += text;
      strings += '\0';
    }
  }
  std::string file;
  for (uint32_t v : {0x950412deu, 0u, n, 28u, 28u + 8 * n, 0u, stringsAt}) word(file, v);
  std::ofstream(folder + "/tesvari.mo", std::ios::binary) << file << ids << translations << strings;
}

// A catalogue whose translations take other printf arguments than their originals, or are far
// too long for a line: those texts are shown in the original, the good ones translated, the
// road is played through (a %n or a missing %s in a format would crash it), and one line
// names the catalogue.
TEST(Language, TranslationsThatDoNotFitAreLeftOut) {
  const std::string catalogues =
      ::testing::TempDir() + "tesvari-bad-catalogue-" + std::to_string(::getpid());
  WriteCatalogue(catalogues, "xx",
                 {
                     {"早朝", "Morning"},
                     {"リタイア", "Retired%n"},
                     {"あなたの平均：%s：%.2fs", "Your average: %.2fs"},  // %s missing
                     {"%d位/%d位中", "%d / %d"},
                     {"タイム：%.2f秒", std::string(200 * 1024, 'T') + " %.2f"},
                     {"操作方法", "Controls"},
                 });
  LocaleSettings settings(LocaleSettings::Settings{{"LANG", "xx_XX.UTF-8"}});
  ::testing::internal::CaptureStderr();
  const GameTexts texts = PlayersTexts(catalogues);
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::filesystem::remove_all(catalogues);

  const GameTexts& original = Texts();
  EXPECT_TRUE(texts.translated);
  EXPECT_EQ(texts.timeNames[1], "Morning");
  EXPECT_EQ(texts.placeOfCount, "%d / %d");
  EXPECT_EQ(texts.controlsTitle, "Controls");
  EXPECT_EQ(texts.retired, original.retired);
  EXPECT_EQ(texts.ownAverage, original.ownAverage);
  EXPECT_EQ(texts.resultTime, original.resultTime);
  // One line, naming the catalogue and how many of its texts were left out.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_THAT(said, HasSubstr(catalogues + "/xx/LC_MESSAGES/tesvari.mo: 3 translations"));

  GameRun run(false);
  PlayRoad(run, texts);
  EXPECT_THAT(TextsDrawn(run.kit, kResultFrame), Contains("\"リタイア\""));
  EXPECT_THAT(TextsDrawn(run.kit, kTitleFrame), Contains("\"あなたの平均：A：45.50s\""));
  EXPECT_THAT(TextsDrawn(run.kit, kPanelFrame), Contains("\"Controls\""));
}

}  // namespace
