// hud.cpp -- the heads-up display over the race.
#include <cmath>

#include "game/centred_text.h"
#include "game/game_math.h"
#include "race/race_steps.h"

namespace {

constexpr int kSpeedBarPieces = 30;  // a full bar would be 30 pieces; the car never gets there
constexpr int kSpeedBarStep = 15;    // pixels between pieces
constexpr double kWheelTurn = 40.0;  // wheel angle per unit of steering rate
constexpr int kReadyGlow = 204;
constexpr double kGoDecay = 0.95;
constexpr double kHitFlashDecay = 0.93;

void DrawImage(GameContext& ctx, double x, double y, double scale, double angle, int image) {
  ctx.kit.DrawImageRotated(TruncToInt(x), TruncToInt(y), scale, angle, image, 1, 0);
}

// The gear indicator of a gear; a gear that has no slot shows nothing.
int GearImage(const GameContext& ctx, int gear) {
  constexpr int kSlots = sizeof ctx.assets.gearImages / sizeof ctx.assets.gearImages[0];
  return gear >= 0 && gear < kSlots ? ctx.assets.gearImages[gear] : -1;
}

const char* TimeName(const GameContext& ctx) {
  return ctx.timeOfDay >= 0 && ctx.timeOfDay < kTimeNameCount ? ctx.timeNames[ctx.timeOfDay] : "";
}

}  // namespace

// GO fades from the start line on; the hit flash fades whenever it is lit.
void FadeHudFlashes(GameContext& ctx) {
  RaceState& r = ctx.race;
  if (r.started == 1) r.goFade *= kGoDecay;
  r.hitFlash *= kHitFlashDecay;
}

void DrawHud(GameContext& ctx) {
  Kit& kit = ctx.kit;
  const Assets& a = ctx.assets;
  const RaceState& r = ctx.race;
  const GameTexts& t = ctx.texts;
  const double w = ctx.screenWidth;
  const double h = ctx.screenHeight;
  const unsigned white = MakeColor(255, 255, 255);

  // Clock, share of the course covered and speed, in the blend mode the loop head left.
  DrawCentredText(ctx, w * 0.5, 10, white, a.centuryGothic40Font, HalfWidth::kWhole, "TIME:%.2fs",
                  r.raceClock);
  double progress = static_cast<double>(r.carPos.z) / r.courseLength * 100.0;
  if (progress > 100.0) progress = 100.0;
  if (progress < 0.0) progress = 0.0;
  DrawCentredText(ctx, w * 0.9, TruncToInt(h * 0.5 - 250.0), white, a.meiryo18Font,
                  HalfWidth::kWhole, t.clearPercent.c_str(), progress);
  // The raw speed, labelled km/h; a ball hit shows its minus sign.
  DrawCentredText(ctx, w * 0.3 + 225.0, TruncToInt(h * 0.91), white, a.meiryo18Font,
                  HalfWidth::kWhole, "SPEED:%.2fkm/h", r.speed);

  // The wheel in inverted colours so that it reads over a white sky and a black one alike.
  kit.SetBlendMode(kBlendInvert, 255);
  DrawImage(ctx, w * 0.15, h * 0.8, 0.2, r.steerRate * kWheelTurn, a.wheelImage);

  kit.SetBlendMode(kBlendAdd, 255);
  const int pieces = TruncToInt(r.speed / r.maxSpeed * kSpeedBarPieces);
  for (int i = 0; i < pieces; ++i) {
    DrawImage(ctx, w * 0.3 + i * kSpeedBarStep, h * 0.85, 1.0, 0.0, a.sImage);
  }
  // The marker runs from y 500 at the start line to 100 at the finish, unclamped.
  DrawImage(ctx, w * 0.9, h * 0.5, 1.0, 0.0, a.lImage);
  DrawImage(ctx, w * 0.9 - 2.0, h * 0.5 + 200.0 - r.carPos.z / r.courseLength * 400.0, 1.0, 0.0,
            a.cImage);
  DrawImage(ctx, w * 0.8, h * 0.85, 1.0, 0.0, GearImage(ctx, r.gear));
  kit.SetBlendMode(kBlendNone, 0);

  // The best time of the whole shared ranking, with the player's own code first.
  const TimeRanking& rank = ctx.ranking;
  if (rank.rankTime[0] == kEmptyTime) {
    kit.DrawFormattedText(10, 10, white, a.meiryo18Font, t.bestTimeNone.c_str(),
                          ctx.playerCodeText, CodeName(ctx, 0));
  } else {
    kit.DrawFormattedText(10, 10, white, a.meiryo18Font, t.bestTime.c_str(), ctx.playerCodeText,
                          CodeName(ctx, rank.rankCode[0]), rank.rankTime[0]);
  }
  kit.DrawFormattedText(900, 10, white, a.meiryo18Font, "%s", TimeName(ctx));

  // READY until the start line; GO fades out from there on. A race that ended before the
  // start line shows neither.
  if (r.started == 0 && r.raceEnded == 0) {
    kit.SetBlendMode(kBlendAdd, kReadyGlow);
    DrawImage(ctx, w / 2.0, h * 0.3, 1.0, 0.0, a.readyImage);
  } else if (r.started == 1) {
    kit.SetBlendMode(kBlendAdd, TruncToInt(r.goFade * 255.0));
    DrawImage(ctx, w / 2.0, h * 0.3, 1.0, 0.0, a.goImage);
  }

  // The hit flash rocks as it fades: the cosine takes the flash value itself.
  kit.SetBlendMode(kBlendAdd, TruncToInt(r.hitFlash));
  DrawImage(ctx, w * 0.7, h * 0.3, 0.8, std::cos(r.hitFlash) * r.hitFlash * 0.1 * kPi / 180.0,
            a.colImage);
}
