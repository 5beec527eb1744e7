// mqo_counts_test.cpp -- a model whose chunks hold another number of vertices, faces or
// materials than they say (damage, or a hostile file that claims two billion) is read as far as
// its data goes and flagged, so that the kit says so in one line; a sound model is not flagged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures.h"
#include "platform/readers/mqo_reader.h"

namespace {

std::string Model(const std::string& materials, const std::string& vertices,
                  const std::string& faces) {
  return "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n"
         "Material " + materials + " {\r\n"
         "\t\"red\" col(1.000 0.000 0.000 1.000) dif(0.800)\r\n"
         "}\r\n"
         "Object \"box\" {\r\n"
         "\tvertex " + vertices + " {\r\n"
         "\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t\t1 1 0\r\n"
         "\t}\r\n"
         "\tface " + faces + " {\r\n"
         "\t\t3 V(0 1 2) M(0)\r\n\t\t3 V(1 3 2) M(0)\r\n"
         "\t}\r\n"
         "}\r\nEof\r\n";
}

TEST(MqoCounts, ChunksThatHoldOtherCountsThanTheySayAreFlagged) {
  struct Case {
    const char* what;
    std::string text;
    bool countsDiffer;
  };
  const Case cases[] = {
      {"counts as the data", Model("1", "4", "2"), false},
      {"no counts at all", Model("", "", ""), false},
      {"two billion vertices claimed", Model("1", "2000000000", "2"), true},
      {"fewer faces than claimed", Model("1", "4", "3"), true},
      {"more faces than claimed", Model("1", "4", "1"), true},
      {"materials miscounted", Model("2", "4", "2"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MqoModel model;
    ASSERT_TRUE(ParseMqo(c.text, model));
    EXPECT_EQ(model.countsDiffer, c.countsDiffer);
    EXPECT_FALSE(model.truncated);
    EXPECT_EQ(model.indices.size(), 6u) << "what the file holds is read all the same";
  }
}

TEST(MqoCounts, BinaryVerticesThatClaimMoreThanTheirBytesAreFlagged) {
  auto binary = [](const std::string& vector) {
    std::string floats(48, '\0');  // four vertices at the origin
    return "Metasequoia Document\r\nFormat Text Ver 1.0\r\n"
           "Object \"box\" {\r\n\tBVertex {\r\n\t\tVector " + vector + "\r\n" + floats +
           "\r\n\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\nEof\r\n";
  };
  MqoModel whole, claiming;
  ASSERT_TRUE(ParseMqo(binary("4 [48]"), whole));
  ASSERT_TRUE(ParseMqo(binary("2000000000 [48]"), claiming));
  EXPECT_FALSE(whole.countsDiffer);
  EXPECT_TRUE(claiming.countsDiffer);
  EXPECT_EQ(claiming.vertices.size(), whole.vertices.size());
}

}  // namespace

// Models saved by Metasequoia and other tools say their counts right: none is flagged, so the
// game says nothing about them.
TEST(MqoCountsFixtures, ModelsFromOtherToolsAreNotFlagged) {
  SKIP_WITHOUT_FIXTURES();
  int models = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FixturesDir() + "/mqo")) {
    if (entry.path().extension() != ".mqo") continue;
    SCOPED_TRACE(entry.path().string());
    MqoModel model;
    ASSERT_TRUE(ReadMqoFile(entry.path().string(), model));
    EXPECT_FALSE(model.countsDiffer);
    ++models;
  }
  EXPECT_GT(models, 0);
}
