// translation_check_test.cpp -- which translations may stand in for their original texts: the
// same printf arguments in the same order, and a length a line can hold.
#include <gtest/gtest.h>

#include <string>

#include "game/translation_check.h"

namespace {

struct FormatCase {
  const char* original;
  const char* translation;
  bool same;
};

TEST(TranslationCheck, TakesTheSameArgumentsInTheSameOrder) {
  const FormatCase cases[] = {
      // The game's own kinds of text.
      {"リタイア", "Retired", true},
      {"あなたの平均：%s：%.2fs", "Your average (%s): %.2fs", true},
      {"CLEAR:%.2f％", "CLEAR:%.2f%%", true},  // "%%" takes nothing; "％" is no conversion
      {"%d位/%d位中", "%d of %d", true},
      {"%d位まであと -%.2fs", "%.2fs behind place %d", false},  // the order differs
      {"あなたの平均：%s：%.2fs", "Your average: %.2fs", false},  // %s missing
      {"リタイア", "Retired %s", false},                          // one more
      {"リタイア", "Retired%n", false},
      {"タイム：%.2f秒", "Time: %n%.2f", false},
      {"タイム：%n", "Time: %n", false},  // never, not even where the original has one
      // Alike for printf's arguments: the same type, whatever the style or the flags.
      {"%d", "%i", true},
      {"%d", "%05x", true},
      {"%.2f", "%g", true},
      {"%.2f", "%-10.3e", true},
      {"%.2f", "%lf", true},
      {"%hd", "%d", true},
      {"%.*f", "%*.1f", true},  // an int, then a double
      // Not alike.
      {"%.2f", "%d", false},
      {"%d", "%ld", false},
      {"%s", "%c", false},
      {"%s", "%p", false},
      {"%.2f", "%Lf", false},
      {"%.2f", "%*.2f", false},  // the '*' takes an int first
      {"%s", "%1$s", false},     // numbered arguments are not the game's
      {"%s", "%ls", false},
      {"%d", "%m", false},
      {"%d", "%d%", false},  // cut off
      {"%d", "%d %y", false},
      {"", "", true},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(SameConversions(c.original, c.translation), c.same)
        << '"' << c.original << "\" -> \"" << c.translation << '"';
  }
}

TEST(TranslationCheck, ALineHoldsAFewHundredBytes) {
  const std::string longest(kLongestTranslation, 'A');
  EXPECT_TRUE(TranslationUsable("リタイア", longest.c_str()));
  EXPECT_FALSE(TranslationUsable("リタイア", (longest + "A").c_str()));
  EXPECT_FALSE(TranslationUsable("タイム：%.2f秒", (std::string(200000, 'A') + "%.2f").c_str()));
  EXPECT_FALSE(TranslationUsable("タイム：%.2f秒", "Time: %s"));
  EXPECT_TRUE(TranslationUsable("タイム：%.2f秒", "Time: %.2fs"));
}

}  // namespace
