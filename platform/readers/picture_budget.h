// picture_budget.h -- what all the pictures a kit decodes may take together: each image is
// checked against what is left before any of it is decoded, so that a data folder of many
// large pictures cannot exhaust the machine's memory (or take minutes to load) one allowed
// picture at a time.
#pragma once

#include <cstdint>

// Bytes of decoded RGBA pixels, for every image and model texture of one kit together. The
// game's own pictures take 3.5 MiB; a set of pictures made for a larger screen has room, but
// 14 pictures of 8192 x 8192 (small files, 256 MiB each decoded) do not: the first such one
// alone would take start-up past 3 s and the memory past 750 MiB.
constexpr int64_t kPictureBudgetBytes = 64LL * 1024 * 1024;

class PictureBudget {
 public:
  explicit PictureBudget(int64_t bytes = kPictureBudgetBytes) : total_(bytes), left_(bytes) {}

  // Takes an image's share (4 bytes a pixel) if what is left holds it; false, taking nothing,
  // if it does not.
  bool Take(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0 || width > left_ / 4 / height) return false;
    left_ -= width * height * 4;
    return true;
  }
  // Gives back the share of an image that was not loaded after all.
  void GiveBack(int64_t width, int64_t height) { left_ += width * height * 4; }

  int64_t total() const { return total_; }
  int64_t left() const { return left_; }

 private:
  int64_t total_;
  int64_t left_;
};
