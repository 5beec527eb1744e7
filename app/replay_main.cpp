// replay_main.cpp -- the real game with the keyboard replaced by a script: screenshots and
// frame timings for tests and benchmarks.
//
//   tesvari-replay [--seed N] [--frames N] [--keys FILE] [--shot F:PATH]... [--shots-only]
//                  [--pace] [--report] [--null] [--help]
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_loop.h"
#include "game/language.h"
#include "app/replay_script.h"
#include "files/game_folder.h"
#include "platform/out_of_memory.h"
#include "platform/real_kit.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the whole process (the software renderer's threads included), in ms: on a busy
// machine it tells more about a change than the frame times do.
double ProcessCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Per screen: frames and the CPU time they took.
struct CpuUse {
  long frames = 0;
  double ms = 0.0;
};
using CpuByScreen = std::map<std::string, CpuUse>;

// The picture of a frame is in the back buffer until the next frame's PresentFrame.
void SaveShots(RealKit& kit, const ReplayOptions& options, long frame) {
  auto it = options.shots.find(frame);
  if (it == options.shots.end()) return;
  for (const std::string& path : it->second) {
    if (!kit.SaveScreenshot(path.c_str())) {
      std::fprintf(stderr, "tesvari-replay: could not save frame %ld to %s\n", frame, path.c_str());
    }
  }
}

// Only the loop head, for the cost of a bare clear-and-present frame.
void RunNull(RealKit& kit, const ReplayOptions& options,
             std::map<std::string, std::vector<double>>& timings) {
  kit.SetScreenMode(1000, 600, 32, 60);
  kit.SetAntiAliasing(4, 2);
  kit.InitLibrary();
  for (long frame = 1; frame <= options.frames; ++frame) {
    const Clock::time_point start = Clock::now();
    if (kit.PresentFrame() != 0 || kit.ProcessWindowMessages() != 0 || kit.ClearFrame() != 0) {
      break;
    }
    timings["null"].push_back(MsSince(start));
  }
  kit.EndLibrary();
}

void RunGameScripted(RealKit& kit, const GameTexts& texts, const ReplayOptions& options,
                     const KeyScript& keys,
                     std::map<std::string, std::vector<double>>& timings, CpuByScreen& cpu,
                     Clock::time_point programStart) {
  long frame = 0;  // the loop pass running now, from 1
  kit.SetKeySource([&](int keyCode) { return keys.IsDown(keyCode, frame) ? 1 : 0; });
  kit.SetPresentHook([&] {
    if (frame == 1 && options.report) {
      // Start-up ends when the first frame is presented.
      // Its CPU time too, which a busy machine does not stretch as it does the wall time.
      std::fprintf(stderr,
                   "tesvari-replay: startup_ms=%.1f startup_cpu_ms=%.1f samples=%d "
                   "renderer=\"%s\"\n",
                   MsSince(programStart), ProcessCpuMs(), kit.SampleCount(),
                   kit.RendererName().c_str());
    }
    SaveShots(kit, options, frame - 1);
    // From this pass's clear on: its picture is drawn only if a shot saves it.
    if (options.shotsOnly) kit.SetRasterizing(options.shots.count(frame) > 0);
  });

  auto ctx = std::make_unique<GameContext>(kit);
  ctx->texts = texts;
  StartUp(*ctx);
  // A display that goes away ends the scripted game as it ends the game itself.
  EndGameWithTheDisplay(ctx.get());
  struct Over {
    ~Over() { EndGameWithTheDisplay(nullptr); }
  } over;
  // Each pass is timed from its loop head to the next and counts for the screen it began on.
  while (options.frames < 0 || frame < options.frames) {
    ++frame;
    const std::string screen = ScreenName(ctx->screenState);
    const Clock::time_point start = Clock::now();
    const double cpuStart = ProcessCpuMs();
    const bool running = RunFrame(*ctx);
    if (!running) return;  // the game has ended (and shut the kit down)
    timings[screen].push_back(MsSince(start));
    CpuUse& use = cpu[screen];
    ++use.frames;
    use.ms += ProcessCpuMs() - cpuStart;
  }
  SaveShots(kit, options, frame);  // the last frame is never presented
  kit.SetPresentHook(nullptr);
  kit.EndLibrary();
}

}  // namespace

#ifndef TESVARI_INSTALLED_DATA
#define TESVARI_INSTALLED_DATA ""
#endif
#ifndef TESVARI_INSTALLED_LOCALE
#define TESVARI_INSTALLED_LOCALE ""
#endif

int main(int argc, char** argv) {
  const Clock::time_point programStart = Clock::now();
  EndOnOutOfMemory();
  ReplayOptions options;
  std::string error;
  if (!ParseReplayOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tesvari-replay: %s\n%s", error.c_str(), kReplayUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kReplayUsage, stdout);
    return 0;
  }
  EnterGameFolder(TESVARI_INSTALLED_DATA);
  KeyScript keys;
  if (!options.keysFile.empty()) {
    std::ifstream in(options.keysFile);
    if (!in) {
      std::fprintf(stderr, "tesvari-replay: cannot read %s\n", options.keysFile.c_str());
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!keys.Parse(text.str(), error)) {
      std::fprintf(stderr, "tesvari-replay: %s: %s\n", options.keysFile.c_str(), error.c_str());
      return 2;
    }
  }

  auto kit = std::make_unique<RealKit>();
  kit->SetPacing(options.pace);
  if (options.hasSeed) kit->SeedRandom(options.seed);
  std::map<std::string, std::vector<double>> timings;
  CpuByScreen cpu;
  if (options.null) {
    RunNull(*kit, options, timings);
  } else {
    const GameTexts texts = PlayersTexts(CatalogueFolder(TESVARI_INSTALLED_LOCALE));
    RunGameScripted(*kit, texts, options, keys, timings, cpu, programStart);
  }
  if (options.report) {
    std::fputs(FrameReport(timings).c_str(), stdout);
    for (const auto& [screen, use] : cpu) {
      std::fprintf(stderr, "tesvari-replay: screen=%s cpu_ms_per_frame=%.3f\n", screen.c_str(),
                   use.ms / use.frames);
    }
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "tesvari-replay: peak_rss_kb=%ld\n", usage.ru_maxrss);
  }
  return kit->started() ? 0 : 1;
}
