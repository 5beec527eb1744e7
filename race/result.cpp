// result.cpp -- the result over the ended race: placing, veil, texts, leaving for the title.
#include <cmath>

#include "game/controls.h"
#include "game/centred_text.h"
#include "game/fade.h"
#include "game/game_math.h"
#include "race/race.h"
#include "race/race_steps.h"

namespace {

constexpr double kShadeStep = 0.08888888888888889;  // the veil tends to 0.8
constexpr double kShadeDamping = 0.9;
constexpr double kPromptStep = kFiveDegrees;  // one pulse every 72 frames
constexpr int kLastSlot = kRankPlaces - 1;

// Once per race, on the first frame after the end: the placing against the freshest file.
// The time goes onto the board only; the file is written when the player leaves.
void RaceEndPass(GameContext& ctx) {
  RaceState& r = ctx.race;
  ctx.rankingFile.Read();
  // Every crash happens with the car in the start area, so a car past the start line finished.
  r.raceFinished = r.carPos.z > 0.0f ? 1 : 0;
  if (r.raceFinished == 1) {
    r.placeFound = 0;
    r.placeSlot = 0;
    r.entryCount = 0;
    // Handed over once: from this frame on the time is the ranking's to keep. Leaving the
    // result stores it, and a game that ends first stores or rescues it.
    const RankingFile::Placing placing = ctx.rankingFile.Hold(r.raceClock, ctx.playerCode);
    if (placing.slot != kNoPlace) {
      r.placeSlot = placing.slot;
      r.placeFound = 1;
    }
    r.entryCount = placing.entries;
    if (r.entryCount > kLastSlot) r.entryCount = kLastSlot;  // the count shown is at most 30
  }
  r.placingDone = 1;
}

void DrawOutcome(GameContext& ctx) {
  const RaceState& r = ctx.race;
  const GameTexts& t = ctx.texts;
  const Assets& a = ctx.assets;
  const double h = ctx.screenHeight;
  const int timeY = static_cast<int>(h * 0.45);
  const int placeY = static_cast<int>(h * 0.3);
  const int gapY = static_cast<int>(h * 0.2);
  const unsigned white = MakeColor(255, 255, 255);
  // Centred on the screen; unlike the HUD, the width is halved as a double.
  const double cx = ctx.screenWidth / 2.0;
  const HalfWidth exact = HalfWidth::kExact;

  if (r.raceFinished == 0) {
    DrawCentredText(ctx, cx, timeY, white, a.meiryo50Font, exact, "%s", t.retired.c_str());
    return;
  }
  DrawCentredText(ctx, cx, timeY, white, a.meiryo50Font, exact, t.resultTime.c_str(),
                  r.raceClock);

  const double* times = ctx.ranking.rankTime;
  // placeSlot stays within 0..29, but a damaged value must not reach outside the table.
  const int slot = r.placeSlot >= 0 && r.placeSlot <= kLastSlot ? r.placeSlot : 0;
  if (slot != 0) {
    DrawCentredText(ctx, cx, placeY, white, a.meiryo50Font, exact, t.placeOfCount.c_str(),
                    slot + 1, r.entryCount + 1);
    // The time missed the place above by this much; equal times go after, so it may be 0.00.
    // The original writes it in green, which reads like a gain; a catalogue's texts have it in
    // amber: short of a place, not out of the ranking (red).
    const unsigned gapColor = t.translated ? MakeColor(255, 190, 0) : MakeColor(0, 255, 0);
    DrawCentredText(ctx, cx, gapY, gapColor, a.meiryo21Font, exact, t.gapToPlace.c_str(), slot,
                    r.raceClock - times[slot - 1]);
  } else if (times[0] >= r.raceClock) {
    // A new best time: the race end put it into slot 0.
    DrawCentredText(ctx, cx, placeY, white, a.meiryo50Font, exact, t.firstOfCount.c_str(),
                    r.entryCount + 1);
  } else {
    DrawCentredText(ctx, cx, placeY, white, a.meiryo50Font, exact, "%s", t.outOfRanking.c_str());
    DrawCentredText(ctx, cx, gapY, MakeColor(255, 0, 0), a.meiryo21Font, exact,
                    t.gapToLast.c_str(), r.raceClock - times[kLastSlot]);
  }
}

// Stores the time and goes back to the title. Runs in the frame of the Backspace press.
void LeaveForTitle(GameContext& ctx) {
  StoreRaceResult(ctx);
  // The hand-over already cleared fadeFrames, confirmPending and fade.
  ctx.screenState = kTitle;
  ClearRaceForNext(ctx);
}

}  // namespace

void StoreRaceResult(GameContext& ctx) {
  // Re-read, merge and write in this one frame: other PCs may have stored times while the
  // result was shown. The time was handed over at the end of its race, so it is stored once
  // whatever the re-read brings. A retirement stores nothing, but the file is still written.
  // While another game holds the ranking's lock the time waits and is stored on a later frame;
  // the game goes on meanwhile.
  ctx.rankingFile.Store();
}

void ClearRaceForNext(GameContext& ctx) {
  RaceState& r = ctx.race;
  r.raceClock = 0.0;
  r.speed = 0.0;
  ctx.kit.StopSound(ctx.assets.engineSound);
  r.raceEnded = 0;
  r.placingDone = 0;
  r.resultShade = 0.0;
  r.carPos = MakeVec3(500, 0, 0);
  r.heading = kStartHeading;
  r.started = 0;
  for (int i = 0; i < 4; ++i) r.chimePlayed[i] = 0;
  r.paused = 0;
  r.pauseOverlay = 0.0;
}

void ResultStep(GameContext& ctx) {
  Kit& kit = ctx.kit;
  RaceState& r = ctx.race;
  if (r.placingDone == 0) RaceEndPass(ctx);

  // The black veil darkens the live race, the texts are drawn at the same strength, and the
  // Backspace prompt pulses between invisible and full strength.
  r.resultShade = (r.resultShade + kShadeStep) * kShadeDamping;
  r.bretPhase += kPromptStep;
  r.bretGlow = std::sin(r.bretPhase) * 127.5 + 127.5;

  kit.SetBlendMode(kBlendAlpha, static_cast<int>(r.resultShade * 255.0));
  kit.DrawRectangle(0, 0, static_cast<int>(ctx.screenWidth), static_cast<int>(ctx.screenHeight),
                    MakeColor(0, 0, 0), 1);
  DrawOutcome(ctx);
  DrawResultHint(ctx);
  kit.SetBlendMode(kBlendAdd, static_cast<int>(r.bretGlow));
  kit.DrawImageRotated(static_cast<int>(ctx.screenWidth / 2.0),
                       static_cast<int>(ctx.screenHeight * 0.8), 1.0, 0.0, ctx.assets.bretImage,
                       1, 0);
  kit.SetBlendMode(kBlendNone, 0);

  // The race hands over with no fade-out wait: the press leaves in its own frame.
  ConfirmPress(ctx, KeyHeld(ctx, kKeyBackspace));
  if (ctx.confirmPending == 1 && CountFadeOut(ctx, 0)) LeaveForTitle(ctx);
}
