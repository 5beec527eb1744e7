// The key table as the replay harness's key files use it: every row's name reads as its key.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/replay_script.h"
#include "platform/window/key_table.h"

namespace {

TEST(KeyTable, EveryNameInAKeyFileHoldsItsKeyAlone) {
  for (const KeyRow& row : kKeyTable) {
    SCOPED_TRACE(row.name);
    KeyScript keys;
    std::string error;
    ASSERT_TRUE(keys.Parse("2 " + std::string(row.name) + " down\n", error)) << error;
    for (const KeyRow& other : kKeyTable) {
      EXPECT_EQ(keys.IsDown(other.code, 2), &other == &row) << other.name;
      EXPECT_FALSE(keys.IsDown(other.code, 1)) << other.name;
    }
  }
}

// Each row a key a player can press on the keyboard, under a name of its own.
TEST(KeyTable, EveryRowHasAKeyboardKeyAndAName) {
  std::set<std::string> names;
  for (const KeyRow& row : kKeyTable) {
    EXPECT_NE(row.keys[0], kUsbNone) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " names two rows";
    EXPECT_EQ(KeyRowOf(row.code), &row) << row.name;
    EXPECT_EQ(KeyRowNamed(row.name), &row) << row.name;
  }
  EXPECT_EQ(KeyRowOf(0), nullptr);
  EXPECT_EQ(KeyRowNamed("Space"), nullptr);
  EXPECT_EQ(KeyRowNamed("enter"), nullptr) << "names are matched as written";
}

// The usage and the message for an unknown key list the names in the table's order.
TEST(KeyTable, TheHarnessListsEveryName) {
  std::string names;
  for (const KeyRow& row : kKeyTable) names += (names.empty() ? "" : " ") + std::string(row.name);
  // The usage breaks its lines where it likes: compare its words with single spaces between.
  std::string usage;
  for (char c : std::string(kReplayUsage)) {
    if (c == '\n') c = ' ';
    if (c != ' ' || usage.empty() || usage.back() != ' ') usage += c;
  }
  EXPECT_NE(usage.find("keys " + names + ","), std::string::npos) << usage;
  KeyScript keys;
  std::string error;
  EXPECT_FALSE(keys.Parse("1 Space down\n", error));
  EXPECT_EQ(error, "line 1: unknown key \"Space\" (" + names + ")");
}

}  // namespace
