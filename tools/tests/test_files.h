// test_files.h -- helpers for the generator tests: a fresh generated folder, file reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen_test {

// The data folder generated once for the whole test run (into a scratch folder).
const std::string& GeneratedDir();
std::vector<uint8_t> ReadBytes(const std::string& path);

// Every file of the asset catalogue.
const std::vector<std::string>& CatalogueImages();
const std::vector<std::string>& CatalogueModels();
const std::vector<std::string>& CatalogueSounds();

}  // namespace datagen_test
