// flow.h -- the frame loop, start-up and the confirm-then-fade hand-over between screens.
#pragma once

#include "app/game_context.h"

// Start-up: kit settings, every asset, lights, text tables, the ranking, the music loop.
void StartUp(GameContext& ctx);

// One pass of the frame loop: present, window messages, clear, then the screens in order.
// Returns false once the game is over (a loop-head call failed or Escape on the title);
// EndLibrary has then been called.
bool RunFrame(GameContext& ctx);

// Start-up with these texts, the frame loop until the game ends, and EndLibrary. Returns the exit
// status.
int RunGame(Kit& kit, AddedKeys& addedKeys, const GameTexts& texts,
            SettingsKeeper* settings = nullptr);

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
