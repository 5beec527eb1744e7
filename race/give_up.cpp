// give_up.cpp -- Backspace in the pause: the race given up, back to the title.
#include "game/controls.h"
#include "race/race.h"
#include "race/race_steps.h"

// The original game reads Backspace only on the result; in the pause it is read with
// IsAddedKeyDown, so that a game that never pauses makes the original calls. Nothing is stored, and
// the next race starts as the first race of a run, not crooked after the steering that the
// pause froze. The title fades in from the next frame, as after the result.
void GiveUpStep(GameContext& ctx) {
  const RaceState& r = ctx.race;
  // On the result Backspace stores the time (result.cpp); R's curtain holds the keys back.
  if (r.paused != 1 || r.raceEnded != 0 || ctx.raceAgain != 0) return;
  if (!AddedKeyHeld(ctx, kKeyBackspace)) return;
  ctx.kit.StartSound(ctx.assets.confirmSound, 1, 1);
  ClearRaceForNext(ctx);
  ClearCarryOver(ctx);
  ctx.screenState = kTitle;
  ctx.confirmPending = 0;
  ctx.fadeFrames = 0;
  ctx.fade = 0.0;
  // An Escape still held from the pause must not end the game on the title.
  HoldEscapeBack(ctx);
}
