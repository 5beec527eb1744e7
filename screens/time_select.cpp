// time_select.cpp -- the time-of-day choice before every race.
#include "game/controls.h"
#include "game/fade.h"
#include "screens/choice.h"
#include "game/lighting.h"
#include "screens/screens.h"

void EnterTimeSelect(GameContext& ctx, bool fromCode) {
  ctx.screenState = kTimeSelect;
  ctx.timeSelectFromCode = fromCode ? 1 : 0;
  // The original opens on the hour that "random" drew last time; under a catalogue's texts a
  // player who chose "random" finds it chosen again.
  if (ctx.texts.translated && ctx.timeOfDayRandom == 1) ctx.timeOfDay = kRandomTime;
}

void TimeSelectFrame(GameContext& ctx) {
  Kit& kit = ctx.kit;
  // Escape goes back at once to the screen before: the code choice where the code was chosen
  // just now (no race has been run with it, so it may be chosen anew), else the title.
  if (ctx.confirmPending == 0 && BackPressed(ctx)) {
    kit.StartSound(ctx.assets.selectSound, 1, 1);
    ctx.fade = 0.0;
    if (ctx.timeSelectFromCode == 1) {
      ctx.screenState = kCodeSelect;
      ctx.playerCodeText[0] = '\0';
      ctx.codeKeysArmed = 0;
    } else {
      ctx.screenState = kTitle;
    }
    return;
  }
  // The latches are shared with the code screen; while the fade-out runs they are left alone.
  if (ctx.confirmPending == 0) {
    int entry = ctx.timeOfDay;
    ChoiceArrow(ctx, kKeyLeft, ctx.leftKeyLatch, true, -1, entry, kRandomTime, kDawn);
    ChoiceArrow(ctx, kKeyRight, ctx.rightKeyLatch, true, +1, entry, kRandomTime, kDawn);
    ctx.timeOfDay = static_cast<TimeOfDay>(entry);
  }

  kit.SetBlendMode(kBlendAdd, FadeParameter(ctx.fade));
  const TimeOfDay entry =
      ctx.timeOfDay >= kRandomTime && ctx.timeOfDay <= kDawn ? ctx.timeOfDay : kRandomTime;
  DrawChoice(ctx, ctx.assets.meiryo50Font, ctx.timeNames[entry], ctx.texts.timeSelectHelp.c_str());

  // Enter still held from the code screen confirms at once: only confirmPending guards it.
  if (ConfirmFade(ctx, KeyHeld(ctx, kKeyEnter))) {
    ctx.screenState = kRaceSetup;
    // A confirmed "random" is replaced by the drawn preset, so the next visit opens there; a
    // race again draws anew.
    ctx.timeOfDayRandom = ctx.timeOfDay == kRandomTime ? 1 : 0;
    if (ctx.timeOfDay == kRandomTime) ctx.timeOfDay = DrawTimeOfDay(kit);
    ApplyLightingPreset(ctx, ctx.timeOfDay);
  }
}
