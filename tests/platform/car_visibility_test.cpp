// The car stands out from the road at every time of day: the real game (replay harness, real
// window, generated data) at the standing start of a race, no key held, one race per time of
// day. Prints what it measures, so a change to the car's model can be weighed by re-running
// `ctest -R CarVisibility --output-on-failure -V`.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "platform/readers/image_file.h"

namespace {

namespace fs = std::filesystem;

// Frames: Enter on the title at 1, the gate hands over at 121 and the code screen's first frame
// only arms the keys; Enter at 123 takes code "A" and hands over at 183; `rightPresses` steps
// from "random" to the time of day, one press every two frames from 184; Enter right after
// hands over 60 frames later and the race starts on the next frame (247 to 255). Nothing is held
// after that, so the car stands at the start; the chase camera has settled behind it by the shot
// at 380, 125 frames or more into the race (its yaw is then within a millionth of a radian of
// where it stops changing, about 140 frames in).
constexpr int kShotFrame = 380;

std::string KeysFor(int rightPresses) {
  std::string keys = "1 Enter down\n2 Enter up\n123 Enter down\n124 Enter up\n";
  int frame = 184;
  for (int i = 0; i < rightPresses; ++i, frame += 2) {
    keys += std::to_string(frame) + " Right down\n" + std::to_string(frame + 1) + " Right up\n";
  }
  return keys + std::to_string(frame) + " Enter down\n" + std::to_string(frame + 1) + " Enter up\n";
}

// Starts the game in a fresh folder beside the generated data; returns its process id. Only the
// shot frame is rasterized: the others are played, their pictures never looked at.
pid_t StartReplay(const std::string& dir, const std::string& keys, const std::string& shot) {
  fs::create_symlink(fs::path(DATA_DIR) / "dataQV", fs::path(dir) / "dataQV");
  std::ofstream(dir + "/keys.txt") << keys;
  std::vector<std::string> args = {REPLAY_BIN, "--seed", "5",
                                   "--frames", std::to_string(kShotFrame + 1),
                                   "--keys", "keys.txt",
                                   "--shot", std::to_string(kShotFrame) + ":" + shot,
                                   "--shots-only"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ExecGameIn(dir, args);
  }
  return pid;
}

// True if the game ended well.
bool EndedWell(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Rgb {
  int r, g, b;
};

Rgb Pixel(const RgbaImage& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return Rgb{p[0], p[1], p[2]};
}

int Median(std::vector<int> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The pixels of the 24 x 24 box at the picture's centre that lie farther than 60 (distance in
// RGB) from the road around the car: the median colour of the ring 20 to 40 pixels round the
// centre.
int PixelsApartFromTheRoad(const RgbaImage& image) {
  const int cx = image.width / 2, cy = image.height / 2;
  std::vector<int> r, g, b;
  for (int y = cy - 40; y <= cy + 40; ++y) {
    for (int x = cx - 40; x <= cx + 40; ++x) {
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 < 20 * 20 || d2 > 40 * 40) continue;
      const Rgb p = Pixel(image, x, y);
      r.push_back(p.r), g.push_back(p.g), b.push_back(p.b);
    }
  }
  const Rgb road{Median(r), Median(g), Median(b)};
  int apart = 0;
  for (int y = cy - 12; y < cy + 12; ++y) {
    for (int x = cx - 12; x < cx + 12; ++x) {
      const Rgb p = Pixel(image, x, y);
      const int dr = p.r - road.r, dg = p.g - road.g, db = p.b - road.b;
      if (dr * dr + dg * dg + db * db > 60 * 60) ++apart;
    }
  }
  return apart;
}

struct TimeOfDay {
  const char* name;
  int rightPresses;
};

TEST(CarVisibility, TheCarStandsOutFromTheRoadAtEveryTimeOfDay) {
  char templ[] = "/tmp/tesvari-car-XXXXXX";
  const std::string root = ::mkdtemp(templ);
  const TimeOfDay times[] = {{"early morning", 1}, {"day", 2}, {"evening", 3}, {"midnight", 4},
                             {"dawn", 5}};
  // The five games run side by side, each in a folder of its own.
  std::vector<pid_t> games;
  for (const TimeOfDay& time : times) {
    const std::string dir = root + "/" + std::to_string(time.rightPresses);
    fs::create_directory(dir);
    games.push_back(StartReplay(dir, KeysFor(time.rightPresses), "race.png"));
  }
  std::vector<bool> endedWell;
  for (pid_t pid : games) endedWell.push_back(EndedWell(pid));
  for (size_t i = 0; i < games.size(); ++i) {
    const TimeOfDay& time = times[i];
    SCOPED_TRACE(time.name);
    const std::string dir = root + "/" + std::to_string(time.rightPresses);
    ASSERT_TRUE(endedWell[i]);
    RgbaImage race;
    ASSERT_TRUE(LoadRgbaImage(dir + "/race.png", race));
    ASSERT_EQ(race.width, 1000);
    ASSERT_EQ(race.height, 600);
    const int apart = PixelsApartFromTheRoad(race);
    std::printf("car pixels apart from the road, %s: %d of 576\n", time.name, apart);
    // About a third of the box: the car's whole body, not just its outline or a light.
    EXPECT_GE(apart, 200);
  }
  fs::remove_all(root);
}

}  // namespace
