// generator_test.cpp -- the generator program writes every catalogue file, the same bytes on
// every run, and nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "test_files.h"

namespace fs = std::filesystem;
using datagen_test::ReadBytes;

namespace {

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

std::string RunGenerator(const std::string& name) {
  std::string dir = (fs::temp_directory_path() / (name + std::to_string(getpid()))).string();
  fs::remove_all(dir);
  std::string command = std::string(DATAGEN_EXE) + " " + dir;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return dir;
}

// Two runs in two processes: the program, and the generator in this test program (whose files
// the other tests read). Nothing of one run (time, memory, the folder written) reaches the other.
TEST(Generator, TwoRunsWriteTheSameFilesByteForByte) {
  const std::string run = RunGenerator("tesvari_datagen_run_");
  std::set<std::string> expected;
  for (const auto* list : {&datagen_test::CatalogueImages(), &datagen_test::CatalogueModels(),
                           &datagen_test::CatalogueSounds()})
    expected.insert(list->begin(), list->end());
  EXPECT_EQ(FilesIn(run), expected);
  EXPECT_EQ(FilesIn(datagen_test::GeneratedDir()), expected);
  for (const std::string& name : expected) {
    const std::vector<uint8_t> a = ReadBytes(run + "/" + name);
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_TRUE(a == ReadBytes(datagen_test::GeneratedDir() + "/" + name))
        << name << " differs between runs";
  }
  fs::remove_all(run);
}

TEST(Generator, RefusesAMissingOutputArgument) {
  EXPECT_NE(std::system((std::string(DATAGEN_EXE) + " 2>/dev/null").c_str()), 0);
}

TEST(Generator, ReportsAFolderItCannotWrite) {
  // A regular file where the folder should be: nothing can be written inside it.
  std::string blocker = (fs::temp_directory_path() / ("tesvari_datagen_block" + std::to_string(getpid()))).string();
  { std::FILE* f = std::fopen(blocker.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
  EXPECT_NE(std::system((std::string(DATAGEN_EXE) + " " + blocker + " 2>/dev/null").c_str()), 0);
  fs::remove(blocker);
}

}  // namespace
