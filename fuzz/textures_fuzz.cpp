// libFuzzer target for the texture names that models give: any bytes as the name in a
// material's tex("...") go through the model reader, the Shift-JIS conversion and the lookup of
// the texture beside the model. Whatever the name (absolute Windows paths, "..", links, FIFOs,
// folders, names in any letter case), the file found is a regular file in the model's own
// folder, or nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/readers/mqo_reader.h"
#include "kit/sjis.h"

namespace {

std::string& WorkFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

// A model folder with a texture in two cases of letters, a folder, a FIFO and links to a file
// outside and to one inside; the folder beside it holds a texture the lookup must never reach.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/textures_fuzz.XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (dir == nullptr) std::abort();
  WorkFolder() = dir;
  const std::string models = WorkFolder() + "/models";
  std::filesystem::create_directories(models + "/sub.png");
  std::filesystem::create_directories(WorkFolder() + "/outside");
  std::ofstream(models + "/wall.png") << "x";
  std::ofstream(models + "/Road.BMP") << "x";
  std::ofstream(WorkFolder() + "/outside/secret.png") << "x";
  ::mkfifo((models + "/fifo.png").c_str(), 0644);
  ::symlink("../outside/secret.png", (models + "/away.png").c_str());
  ::symlink("wall.png", (models + "/near.png").c_str());
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(WorkFolder(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = "Metasequoia Document\r\nFormat Text Ver 1.0\r\nMaterial 1 {\r\n\"m\" tex(\"";
  text.append(reinterpret_cast<const char*>(data), size);
  text += "\")\r\n}\r\nEof\r\n";
  MqoModel model;
  if (!ParseMqo(text, model)) return 0;
  const std::string modelPath = WorkFolder() + "/models/model.mqo";
  const std::string folder = WorkFolder() + "/models";
  for (const MqoMaterial& m : model.materials) {
    const std::string file = FindModelTexture(modelPath, Cp932ToUtf8(m.texture));
    if (file.empty()) continue;
    // Found: a regular file, named straight inside the model's folder.
    struct stat st;
    if (file.compare(0, folder.size() + 1, folder + "/") != 0) std::abort();
    const std::string leaf = file.substr(folder.size() + 1);
    if (leaf.find('/') != std::string::npos || leaf == "." || leaf == "..") std::abort();
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
  }
  return 0;
}
