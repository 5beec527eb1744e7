// race_hints.cpp -- the lines that name keys over the race: the throttle at the start, the ways
// out of the pause, R on the result.
#include "game/centred_text.h"
#include "game/game_math.h"
#include "race/race_steps.h"

namespace {

constexpr int kStartHintFullFrames = 180;  // three seconds at full strength
constexpr int kStartHintFadeFrames = 60;   // then one second fading out

// A white line centred on the screen in the outlined hint font, with the blend mode in force.
void CentredHint(GameContext& ctx, int y, const std::string& text) {
  DrawCentredText(ctx, ctx.screenWidth / 2.0, y, MakeColor(255, 255, 255), HintFont(ctx),
                  HalfWidth::kExact, "%s", text.c_str());
}

}  // namespace

// Below the car and above the speed bar, while the player finds the keys; a pause stops its
// clock, and the pause's own line takes its place meanwhile.
void DrawStartHint(GameContext& ctx) {
  RaceState& r = ctx.race;
  if (!ctx.texts.translated || r.raceEnded != 0 || r.paused != 0) return;
  r.hintFrames += 1;
  const int left = kStartHintFullFrames + kStartHintFadeFrames - r.hintFrames;
  if (left <= 0) return;
  const int strength = left >= kStartHintFadeFrames ? 255 : 255 * left / kStartHintFadeFrames;
  ctx.kit.SetBlendMode(kBlendAlpha, strength);
  CentredHint(ctx, TruncToInt(ctx.screenHeight * 0.75), ctx.texts.startHint);
  ctx.kit.SetBlendMode(kBlendNone, 0);
}

// Just under the pause image's "PRESS ESC TO RESUME", fading in and out with it; alpha-blended so
// that its outline reads over a white sky as well. Nothing is drawn while the image is unseen,
// so a race that is never paused makes the original calls.
void DrawPauseHint(GameContext& ctx) {
  const int strength = TruncToInt(ctx.race.pauseOverlay);
  if (strength <= 0) return;
  ctx.kit.SetBlendMode(kBlendAlpha, strength);
  CentredHint(ctx, TruncToInt(ctx.screenHeight * 0.7), ctx.texts.pauseHint);
  ctx.kit.SetBlendMode(kBlendNone, 0);
}

// Right under the Backspace prompt's "RETURN TO TITLE" and above the HUD's speed, with the
// strength of the result's texts (the blend in force); it stays while the prompt pulses.
void DrawResultHint(GameContext& ctx) {
  if (!ctx.texts.translated) return;
  CentredHint(ctx, TruncToInt(ctx.screenHeight * 0.865), ctx.texts.resultHint);
}
