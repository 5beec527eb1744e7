// file_out.h -- writing a whole file in one go.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace datagen {

inline bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Binary mode leaves every byte as given, so the CRLF line ends in model text are not
  // translated.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "tesvari-datagen: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered data may reach the disk only here, so a close error counts too; fclose stands first
  // so it runs even after a short write.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

inline bool WriteFileText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace datagen
