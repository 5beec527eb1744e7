// controls.cpp -- the screens' key reads and the controls panel over any screen.
#include "game/controls.h"

namespace {

constexpr int kPanelVeil = 216;  // the picture stays faintly visible under the panel
constexpr int kRowStep = 30;

// While the panel is up or the next race is on its way, the screens get no key.
bool KeysHeldBack(const GameContext& ctx) { return ctx.controlsShown == 1 || ctx.raceAgain == 1; }

void OpenPanel(GameContext& ctx) { ctx.controlsShown = 1; }

void ClosePanel(GameContext& ctx) {
  ctx.controlsShown = 0;
  if (ctx.controlsPausedRace == 1) ctx.race.paused = 0;
  ctx.controlsPausedRace = 0;
}

// A race stands paused under the panel (the clock stops) and runs on, as it was, once it closes.
void HoldRace(GameContext& ctx) {
  if (ctx.screenState != kRace || ctx.race.paused != 0) return;
  ctx.race.paused = 1;
  ctx.controlsPausedRace = 1;
}

// A veil over the picture, then each action with its key and its controller button.
void DrawPanel(GameContext& ctx) {
  Kit& kit = ctx.kit;
  const Assets& a = ctx.assets;
  const GameTexts& t = ctx.texts;
  const double w = ctx.screenWidth;
  const double h = ctx.screenHeight;
  const int left = static_cast<int>(w * 0.1);
  const int top = static_cast<int>(h * 0.15);
  const int bottom = static_cast<int>(h * 0.85);
  const int columns[3] = {left + 24, left + 384, left + 564};
  const unsigned white = MakeColor(255, 255, 255);
  const unsigned heading = MakeColor(255, 220, 120);

  kit.SetBlendMode(kBlendAlpha, kPanelVeil);
  kit.DrawRectangle(left, top, static_cast<int>(w * 0.9), bottom, MakeColor(0, 0, 0), 1);
  kit.SetBlendMode(kBlendNone, 0);

  const char* title = t.controlsTitle.c_str();
  const int titleWidth = kit.MeasureFormattedText(a.meiryo30Font, "%s", title);
  kit.DrawFormattedText(static_cast<int>(w / 2 - titleWidth / 2), top + 14, white, a.meiryo30Font,
                        "%s", title);
  for (int c = 0; c < 3; ++c) {
    kit.DrawFormattedText(columns[c], top + 62, heading, a.meiryo18Font, "%s",
                          t.controlsHeads[c].c_str());
  }
  for (int r = 0; r < kControlsRows; ++r) {
    for (int c = 0; c < 3; ++c) {
      kit.DrawFormattedText(columns[c], top + 96 + r * kRowStep, white, a.meiryo18Font, "%s",
                            t.controlsRows[r][c].c_str());
    }
  }
  const char* close = t.controlsClose.c_str();
  const int closeWidth = kit.MeasureFormattedText(a.meiryo18Font, "%s", close);
  kit.DrawFormattedText(static_cast<int>(w / 2 - closeWidth / 2), bottom - 40, heading,
                        a.meiryo18Font, "%s", close);
}

}  // namespace

bool KeyHeld(GameContext& ctx, int keyCode) {
  if (KeysHeldBack(ctx)) return false;
  // An Escape press that has already acted (it closed the panel, went back a screen) must not
  // also pause the race or end the game.
  if (keyCode == kKeyEscape && ctx.escapeLatch.held()) return false;
  return ctx.kit.IsKeyDown(keyCode) != 0;
}

bool AddedKeyHeld(GameContext& ctx, int keyCode) {
  if (KeysHeldBack(ctx)) return false;
  return ctx.kit.IsAddedKeyDown(keyCode) != 0;
}

bool BackPressed(GameContext& ctx) {
  if (ctx.escapeLatch.held() || !AddedKeyHeld(ctx, kKeyEscape)) return false;
  HoldEscapeBack(ctx);
  return true;
}

void HoldEscapeBack(GameContext& ctx) { ctx.escapeLatch.Hold(); }

void ControlsPanelStep(GameContext& ctx) {
  Kit& kit = ctx.kit;
  // One press of F1 acts once however long it is held.
  const bool f1Press = ctx.controlsKeyLatch.Pressed(kit.IsAddedKeyDown(kKeyF1) != 0);

  // Escape is read only while the panel is up, opens, or an Escape press is held back: a fresh
  // press closes the panel, and the screens ignore Escape until it is released.
  if (ctx.controlsShown == 1 || f1Press || ctx.escapeLatch.held()) {
    const bool escapePress = ctx.escapeLatch.Pressed(kit.IsKeyDown(kKeyEscape) != 0);
    if (ctx.controlsShown == 1) {
      if (f1Press || escapePress) ClosePanel(ctx);
    } else if (f1Press) {
      OpenPanel(ctx);
    }
  }
  if (ctx.controlsShown == 0) return;
  HoldRace(ctx);
  DrawPanel(ctx);
}
