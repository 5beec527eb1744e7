// text_bench.cpp -- the cost of sixty text lines a frame (the title's board) when their bitmaps
// come from the cache, against sixty new lines a frame that must all be rendered; whole frames
// (against a bare clear and present) and the text part alone (measuring).
// Run under xvfb-run: xvfb-run -a -s "-screen 0 1280x1024x24" ./bench/text_bench
#include <benchmark/benchmark.h>

#include <string>

#include "game/texts.h"
#include "platform/real_kit.h"

namespace {

struct Bench {
  RealKit kit;
  bool ok = false;
  int fonts[2] = {-1, -1};  // the board's Consolas 12 and the Meiryo UI 30 of the averages
};

Bench& Setup() {
  static Bench* bench = [] {
    auto* b = new Bench;
    b->kit.SetScreenMode(1000, 600, 32, 60);
    b->kit.SetAntiAliasing(4, 2);
    b->kit.DisableSound();
    b->kit.SetPacing(false);
    b->ok = b->kit.InitLibrary() == 0;
    b->fonts[0] = b->kit.CreateFontToHandle("Consolas", 12, 2, 3, -1, 2, 1, -1);
    b->fonts[1] = b->kit.CreateFontToHandle("Meiryo UI", 30, 5, 3, -1, -1, 0, -1);
    b->ok = b->ok && b->fonts[0] >= 1 && b->fonts[1] >= 1;
    return b;
  }();
  return *bench;
}

// The same format and length of line for both runs: the cached run draws the same sixty
// values every frame, the uncached run sixty values never drawn before.
void DrawSixtyLines(Bench& b, int font, long firstValue) {
  const unsigned white = MakeColor(255, 255, 255);
  const char* format = font == b.fonts[1] ? Texts().ownAverage.c_str() : "No.%02d  %s %.2fs";
  for (int i = 0; i < 60; ++i) {
    const long v = firstValue + i;
    if (font == b.fonts[1]) {
      b.kit.DrawFormattedText(10, 10 + i * 9, white, font, format, "A", v / 100.0);
    } else {
      b.kit.DrawFormattedText(10, 10 + i * 9, white, font, format, static_cast<int>(i + 1), "A",
                              v / 100.0);
    }
  }
}

void BM_ClearAndPresent(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) {
    state.SkipWithError("no GL context; run under xvfb-run");
    return;
  }
  for (auto _ : state) {
    b.kit.ClearFrame();
    b.kit.PresentFrame();
  }
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_SixtyCachedLines(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) {
    state.SkipWithError("no GL context; run under xvfb-run");
    return;
  }
  const int font = b.fonts[state.range(0)];
  DrawSixtyLines(b, font, 1000000);  // the first frame renders them
  for (auto _ : state) {
    b.kit.ClearFrame();
    DrawSixtyLines(b, font, 1000000);
    b.kit.PresentFrame();
  }
  state.counters["lines"] = benchmark::Counter(60.0 * state.iterations(),
                                               benchmark::Counter::kIsRate);
  state.SetLabel(state.range(0) == 0 ? "Consolas 12" : "Meiryo UI 30, Japanese");
}
BENCHMARK(BM_SixtyCachedLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_SixtyUncachedLines(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) {
    state.SkipWithError("no GL context; run under xvfb-run");
    return;
  }
  const int font = b.fonts[state.range(0)];
  static long next = 2000000;  // values never drawn before: every line is new
  for (auto _ : state) {
    b.kit.ClearFrame();
    DrawSixtyLines(b, font, next);
    next += 60;
    b.kit.PresentFrame();
  }
  state.counters["lines"] = benchmark::Counter(60.0 * state.iterations(),
                                               benchmark::Counter::kIsRate);
  state.SetLabel(state.range(0) == 0 ? "Consolas 12" : "Meiryo UI 30, Japanese");
}
BENCHMARK(BM_SixtyUncachedLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

// The text part alone, without the GL fill that dominates a software-GL frame: sixty widths
// measured, each from the cache or from a newly rendered bitmap.
void BM_MeasureSixtyLines(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) {
    state.SkipWithError("no GL context; run under xvfb-run");
    return;
  }
  const int font = b.fonts[state.range(0)];
  const bool cached = state.range(1) == 0;
  const char* format = font == b.fonts[1] ? Texts().ownAverage.c_str() : "No.%02d  %s %.2fs";
  static long next = 3000000;
  long width = 0;
  for (auto _ : state) {
    const long first = cached ? 1000000 : next;
    next += cached ? 0 : 60;
    for (int i = 0; i < 60; ++i) {
      const double v = (first + i) / 100.0;
      width += font == b.fonts[1] ? b.kit.MeasureFormattedText(font, format, "A", v)
                                  : b.kit.MeasureFormattedText(font, format, i + 1, "A", v);
    }
  }
  benchmark::DoNotOptimize(width);
  state.SetLabel(std::string(state.range(0) == 0 ? "Consolas 12" : "Meiryo UI 30, Japanese") +
                 (cached ? ", cached" : ", uncached"));
}
BENCHMARK(BM_MeasureSixtyLines)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
