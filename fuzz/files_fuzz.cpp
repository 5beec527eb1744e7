// libFuzzer target for the pictures and sounds the game loads: any bytes, as a file under any
// of the names a picture or a sound may have, go through the image reader's front (the kind
// and size read from the header, then the decoder of that kind) or the WAV reader. A picture
// comes out within the size limits with all its pixels, or is refused; a sound comes out as
// whole frames of one or two channels at a rate, or is refused.
//
// Input: byte 0 chooses the name (and so, for a TGA, the kind), the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/readers/image_file.h"
#include "platform/readers/wav_file.h"

namespace {

std::string& WorkFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/dev/shm/files_fuzz.XXXXXX";
  char fallback[] = "/tmp/files_fuzz.XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (dir == nullptr) dir = ::mkdtemp(fallback);
  if (dir == nullptr) std::abort();
  WorkFolder() = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(WorkFolder(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kNames[] = {"picture.png", "texture.bmp", "photo.jpg", "photo.jpeg",
                                       "texture.tga", "TEXTURE.TGA", "picture.gif", "sound.wav"};
  const std::string path = WorkFolder() + "/" + kNames[data[0] % 8];
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 1) std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  if (data[0] % 8 == 7) {
    Pcm pcm;
    if (LoadWavFile(path, pcm)) {
      if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate <= 0 || pcm.samples.empty() ||
          pcm.samples.size() % pcm.channels != 0) {
        std::abort();
      }
    }
  } else {
    // A small texture limit keeps each input quick; the rule is the same at any limit.
    RgbaImage image;
    if (LoadRgbaImage(path, image, 1024)) {
      if (!ImageSizeAllowed(image.width, image.height, 1024) ||
          image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
        std::abort();
      }
    }
  }
  ::unlink(path.c_str());
  return 0;
}
