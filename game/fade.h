// fade.h -- the confirm-then-fade hand-over between screens, and the fade-in.
#pragma once

#include "game/game_context.h"

// Step 1 of the hand-over: a confirming key press plays the confirm sound (and extraSound,
// when there is one) and starts the fade-out, once per press.
void ConfirmPress(GameContext& ctx, bool pressed, int extraSound = -1);

// Step 2: counts one fade-out frame. Returns true on the hand-over frame, the first whose count
// passes waitFrames; the counters are then cleared and fade is 0.0, and the caller sets the next
// screen.
bool CountFadeOut(GameContext& ctx, int waitFrames);

// The fade-in step: fade = (fade + 1/9) x 0.9.
void FadeInStep(GameContext& ctx);

// The whole confirm-then-fade of a screen, run once per frame after its keys: press, then the
// fade-out count (hand-over on the 61st counted frame) or, with no confirm pending, the fade-in.
bool ConfirmFade(GameContext& ctx, bool pressed, int extraSound = -1);

// The blend parameter of a fade, trunc(255 x fade); the kit clamps it to 0..255.
inline int FadeParameter(double fade) { return static_cast<int>(255.0 * fade); }
