// test_files.cpp -- generates the data folder once per test run, through the library entry.
#include "test_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/datagen/datagen.h"

namespace datagen_test {

namespace {

// The scratch folder lives for the test run and is removed when the program ends.
struct ScratchDir {
  std::string path;
  // The error_code overload keeps a failed removal from throwing; an exception leaving a
  // destructor would terminate the program.
  ~ScratchDir() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
};

}  // namespace

const std::string& GeneratedDir() {
  // The lambda runs once, on the first call, and later calls reuse its result. Its return value is
  // constructed directly in dir, so no temporary ScratchDir is destroyed here, which would delete
  // the new folder.
  static const ScratchDir dir = [] {
    // The process id keeps test runs going on at the same time in separate folders.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("tesvari_datagen_test_" + std::to_string(getpid())))
                           .string();
    // Process ids get reused, so clear anything an earlier run left under this name.
    std::filesystem::remove_all(path);
    // A failure is only reported; callers still receive the path.
    if (!datagen::GenerateGameData(path)) std::fprintf(stderr, "generation failed\n");
    return ScratchDir{path};
  }();
  return dir.path;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened yields an empty vector, the same as an empty file.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<std::string>& CatalogueImages() {
  static const std::vector<std::string> names = {
      "pause.png", "title2.png", "enter.png", "bret.png", "l.png",  "c.png",  "s.png",
      "handle.png", "ready.png", "go.png",    "col.png",  "1g.png", "2g.png", "3g.png"};
  return names;
}

const std::vector<std::string>& CatalogueModels() {
  static const std::vector<std::string> names = {"stage2.mqo", "eneball.mqo", "car.mqo"};
  return names;
}

const std::vector<std::string>& CatalogueSounds() {
  static const std::vector<std::string> names = {"hazard.wav", "eng5.wav",     "hit.wav",
                                                 "openjp.wav", "inp.wav",      "engstart.wav",
                                                 "check.wav",  "clear.wav",    "s.wav"};
  return names;
}

}  // namespace datagen_test
