// frame_loop.cpp -- the frame loop: loop head, then the screens in their fixed order.
#include <memory>

#include "game/controls.h"
#include "app/game_loop.h"
#include "game/fade.h"
#include "platform/window/quit_watch.h"
#include "race/race.h"
#include "screens/screens.h"

namespace {

// The game is over, however it ends (the window closed, SIGTERM, SIGINT, a hang-up, the display
// gone): a time that waits, from the end of its race on, is stored or rescued, within a bound.
bool GameOver(GameContext& ctx) {
  ctx.rankingFile.FinishWaiting();
  return false;
}

void LastWords(void* ctx) { GameOver(*static_cast<GameContext*>(ctx)); }

}  // namespace

void EndGameWithTheDisplay(GameContext* ctx) {
  SetLastWords(ctx != nullptr ? LastWords : nullptr, ctx);
}

bool RunFrame(GameContext& ctx) {
  Kit& kit = ctx.kit;
  if (kit.PresentFrame() != 0 || kit.ProcessWindowMessages() != 0 || kit.ClearFrame() != 0) {
    kit.EndLibrary();
    return GameOver(ctx);
  }
  kit.SetBlendMode(kBlendNone, 0);
  // A time that waits for another game to release the ranking's lock: one try a frame.
  ctx.rankingFile.RetryWaiting();

  // Each test reads screenState afresh, so a hand-over to a screen later in this order runs
  // that screen in the same frame.
  if (ctx.screenState == kTitle && !TitleFrame(ctx)) return GameOver(ctx);
  if (ctx.screenState == kCodeGate) CodeGateFrame(ctx);
  if (ctx.screenState == kRaceSetup) RaceSetupFrame(ctx);
  if (ctx.screenState == kRace) RaceFrame(ctx);
  if (ctx.screenState == kCodeSelect) CodeSelectFrame(ctx);
  if (ctx.screenState == kTimeSelect) TimeSelectFrame(ctx);
  ControlsPanelStep(ctx);  // over whatever the screens drew
  return true;
}

int RunGame(Kit& kit, const GameTexts& texts, SettingsKeeper* settings) {
  // The context is large (the ball table); keep it off the stack.
  auto ctx = std::make_unique<GameContext>(kit, settings);
  ctx->texts = texts;
  StartUp(*ctx);
  EndGameWithTheDisplay(ctx.get());
  while (RunFrame(*ctx)) {
  }
  EndGameWithTheDisplay(nullptr);
  return 0;
}
