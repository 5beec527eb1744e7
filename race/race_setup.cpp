// race_setup.cpp -- the one-frame race set-up: a fresh ball field, the engine, the start position.
#include <cstdint>
#include <cstring>
#include <string>

#include "game/game_math.h"
#include "race/race.h"
#include "race/race_steps.h"

namespace {

constexpr int kBallRecordBytes = 12;
constexpr int kBallLayoutBytes = kBallSlots * kBallRecordBytes;  // 3600

// Three draws per ball, in the order x, size, z; each at a resolution of 0.01 units.
void LayOutBalls(GameContext& ctx) {
  RaceState& r = ctx.race;
  const int zRange = static_cast<int>(r.courseLength * 100.0);
  for (int i = 0; i < UsedBallCount(r); ++i) {
    BallSlot& b = r.balls[i];
    b.x = static_cast<float>(ctx.kit.RandomUpTo(90000) / 100.0 + 50.0);
    b.size = static_cast<float>(ctx.kit.RandomUpTo(20000) / 100.0 + 20.0);
    b.z = static_cast<float>(ctx.kit.RandomUpTo(zRange) / 100.0 + 50.0);
  }
}

void PutFloatLE(unsigned char* out, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The whole table, unused slots included, for other programs to read. It is written as a new
// file renamed into place, so a link in its place is replaced and the file it led to is left
// alone. A layout that cannot be written is skipped silently: the race goes on without it. The
// file thread writes it: on a share that lags, the race starts without waiting for it.
void WriteBallLayout(GameContext& ctx) {
  const RaceState& r = ctx.race;
  unsigned char bytes[kBallLayoutBytes];
  for (int i = 0; i < kBallSlots; ++i) {
    unsigned char* rec = bytes + i * kBallRecordBytes;
    PutFloatLE(rec, r.balls[i].x);
    PutFloatLE(rec + 4, r.balls[i].size);
    PutFloatLE(rec + 8, r.balls[i].z);
  }
  ctx.rankingFile.SaveAside(kBallLayoutFile,
                            std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

}  // namespace

void RaceSetupFrame(GameContext& ctx) {
  RaceState& r = ctx.race;
  LayOutBalls(ctx);
  WriteBallLayout(ctx);
  ctx.screenState = kRace;
  ctx.kit.StartSound(ctx.assets.engineSound, 3, 1);
  // The exit from the last result has already cleared the clock, speed and flags.
  r.carPos = MakeVec3(500, 0, -500);
  r.heading = kStartHeading;
  r.hintFrames = 0;
}
