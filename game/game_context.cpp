// game_context.cpp -- small queries on the game context.
#include "game/game_context.h"

const char* CodeName(const GameContext& ctx, int code) {
  if (code < 0 || code >= kCodeNameCount) return "??";
  return ctx.codeNames[code];
}
