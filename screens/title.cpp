// title.cpp -- the title screen: orbiting view, ranking board, averages, music key, start.
#include <cmath>

#include "game/controls.h"
#include "game/fade.h"
#include "game/game_math.h"
#include "game/spherical.h"
#include "screens/screens.h"

namespace {

constexpr double kOrbitStep = 0.017453292519943278;   // one degree a frame: 360 frames an orbit
constexpr double kCameraElevation = 0.5235987755982984;  // 30 degrees above the car
constexpr double kCameraDistance = 500.0;
constexpr double kPromptBlinkStep = kFiveDegrees;  // every frame
constexpr int kReloadEvery = 100;  // the shared file is re-read on every 101st title frame
constexpr float kCarTurn = -1.5707963705062866f;  // about Y: the nose turns from +X to +Z

const Vec3 kCarSpot = {500.0f, 5.0f, -500.0f};

// One press of B toggles the music once however long it is held; the music keeps looping and
// only its volume changes, so it carries on from where it is. The switch is kept for the next
// run.
void MusicKey(GameContext& ctx) {
  if (!ctx.musicKeyLatch.Pressed(KeyHeld(ctx, kKeyB))) return;
  ctx.musicOn = ctx.musicOn == 1 ? 0 : 1;
  ctx.kit.SetSoundVolume(static_cast<int>(ctx.musicOn * 255.0), ctx.assets.musicSound);
  if (ctx.settings != nullptr) ctx.settings->KeepMusicOn(ctx.musicOn == 1);
}

// The camera circles the car a degree a frame.
void AdvanceOrbit(GameContext& ctx) {
  ctx.titleAngle += kOrbitStep;
  ctx.titleCameraPos = SphericalOffset(ctx.titleAngle, kCameraElevation, kCameraDistance, kCarSpot);
}

// The car standing on the course, seen from the orbiting camera; the car alone casts the
// shadow, and both models fade with the screen.
void DrawScene(GameContext& ctx) {
  Kit& kit = ctx.kit;
  const Assets& a = ctx.assets;
  kit.SetCameraLookAt(ctx.titleCameraPos, kCarSpot);

  kit.SetModelPosition(a.carModel, kCarSpot);
  kit.SetModelScale(a.carModel, MakeVec3(0.1f, 0.1f, 0.1f));
  kit.SetModelRotation(a.carModel, MakeVec3(0.0f, kCarTurn, 0.0f));

  kit.BeginShadowMapPass(a.shadowMap);
  kit.DrawModel(a.carModel);
  kit.EndShadowMapPass();

  kit.UseShadowMap(0, a.shadowMap);
  kit.SetBlendMode(kBlendAlpha, FadeParameter(ctx.fade));
  kit.SetModelOpacity(a.carModel, static_cast<float>(ctx.fade));
  kit.SetModelOpacity(a.stageModel, static_cast<float>(ctx.fade));
  kit.DrawModel(a.carModel);
  kit.SetModelPosition(a.stageModel, MakeVec3(0.0f, 0.0f, 0.0f));
  kit.DrawModel(a.stageModel);
  kit.UseShadowMap(0, -1);
}

// Other PCs sharing the ranking file store their times in it; re-reading it now and then
// brings them onto the board.
void ReloadRankingNowAndThen(GameContext& ctx) {
  ctx.rankReloadTimer += 1;
  if (ctx.rankReloadTimer > kReloadEvery) {
    ctx.rankReloadTimer = 0;
    ctx.rankingFile.Read();
  }
}

// The averages follow the table as it stands, re-read or not.
void UpdateStats(GameContext& ctx) {
  BuildRankingStats(ctx.ranking, HasPlayerCode(ctx) ? ctx.playerCode : 0, ctx.stats);
}

// The thirty places, the player's own average and the average of every code, drawn with the
// models' alpha blending.
void DrawBoard(GameContext& ctx) {
  Kit& kit = ctx.kit;
  const Assets& a = ctx.assets;
  const unsigned white = MakeColor(255, 255, 255);
  const TimeRanking& r = ctx.ranking;

  for (int i = 0; i < kRankPlaces; ++i) {
    const int y = i * 14 + 10;
    if (IsEmptySlot(r, i)) {
      kit.DrawFormattedText(10, y, white, a.consolas12Font, "No.%02d  -- -----", i + 1);
    } else {
      kit.DrawFormattedText(10, y, white, a.consolas12Font, "No.%02d  %s %.2fs", i + 1,
                            CodeName(ctx, r.rankCode[i]), r.rankTime[i]);
    }
  }

  const RankingStats& s = ctx.stats;
  if (HasPlayerCode(ctx) && s.ownTimeCount != 0.0) {
    kit.DrawFormattedText(200, 50, white, a.meiryo30Font, ctx.texts.ownAverage.c_str(),
                          CodeName(ctx, ctx.playerCode), s.ownTimeSum / s.ownTimeCount);
  }

  const int listX = static_cast<int>(ctx.screenWidth - 100.0);
  for (int c = 1; c <= kPlayerCodeCount; ++c) {
    const int y = c * 14 + 10;
    if (s.codeTimeCount[c] != 0.0) {
      kit.DrawFormattedText(listX, y, white, a.consolas12Font, "%s %.2fs", CodeName(ctx, c),
                            s.codeTimeSum[c] / s.codeTimeCount[c]);
    } else {
      kit.DrawFormattedText(listX, y, white, a.consolas12Font, "%s -----", CodeName(ctx, c));
    }
  }
}

// The start prompt pulses from black to full brightness once every 72 frames.
void AdvancePromptGlow(GameContext& ctx) {
  ctx.blinkPhase += kPromptBlinkStep;
  ctx.enterGlow = std::sin(ctx.blinkPhase) * 127.5 + 127.5;
}

// The title image and the start prompt, added onto the scene.
void DrawTitleImages(GameContext& ctx) {
  Kit& kit = ctx.kit;
  const int centreX = static_cast<int>(ctx.screenWidth / 2);
  kit.SetBlendMode(kBlendAdd, FadeParameter(ctx.fade));
  kit.DrawImageRotated(centreX, static_cast<int>(ctx.screenHeight * 0.35), 1.0, 0.0,
                       ctx.assets.titleImage, 1, 0);
  kit.SetBlendMode(kBlendAdd, static_cast<int>(ctx.enterGlow * ctx.fade));
  kit.DrawImageRotated(centreX, static_cast<int>(ctx.screenHeight * 0.7), 1.0, 0.0,
                       ctx.assets.enterImage, 1, 0);
}

// "BGM:ON" or "BGM:OFF", centred on x = 850 with the fade of this frame's step.
void DrawMusicLabel(GameContext& ctx) {
  Kit& kit = ctx.kit;
  const char* label = ctx.musicOn == 1 ? "BGM:ON" : "BGM:OFF";
  kit.SetBlendMode(kBlendAdd, FadeParameter(ctx.fade));
  const int w = kit.MeasureFormattedText(ctx.assets.meiryo30Font, "%s", label);
  const int x = static_cast<int>(ctx.screenWidth * 0.85 - w / 2);
  kit.DrawFormattedText(x, static_cast<int>(ctx.screenHeight * 0.9), MakeColor(255, 255, 255),
                        ctx.assets.meiryo30Font, "%s", label);
}

// Under a catalogue's texts a player new to the game is told where the controls are and which
// key the music label answers to, in the free corner under the board. The line is outlined and
// alpha-blended with the screen's fade, so that it reads over the orbiting scene's white
// lettering too. The original title stays as it is.
void DrawTitleHint(GameContext& ctx) {
  if (!ctx.texts.translated) return;
  ctx.kit.SetBlendMode(kBlendAlpha, FadeParameter(ctx.fade));
  ctx.kit.DrawFormattedText(10, static_cast<int>(ctx.screenHeight - 40.0),
                            MakeColor(255, 255, 255), HintFont(ctx), "%s",
                            ctx.texts.titleHint.c_str());
}

}  // namespace

bool TitleFrame(GameContext& ctx) {
  Kit& kit = ctx.kit;
  if (KeyHeld(ctx, kKeyEscape)) {
    kit.EndLibrary();
    return false;
  }
  MusicKey(ctx);
  kit.DrawRectangle(0, 0, static_cast<int>(ctx.screenWidth), static_cast<int>(ctx.screenHeight),
                    MakeColor(0, 0, 0), 1);
  AdvanceOrbit(ctx);
  DrawScene(ctx);
  ReloadRankingNowAndThen(ctx);
  UpdateStats(ctx);
  DrawBoard(ctx);
  AdvancePromptGlow(ctx);
  DrawTitleImages(ctx);

  if (ConfirmFade(ctx, KeyHeld(ctx, kKeyEnter), ctx.assets.engineStartSound)) {
    // The gate counts on at once, from this very frame.
    ctx.confirmPending = 1;
    ctx.screenState = kCodeGate;
    // The race draws both models opaque.
    kit.SetModelOpacity(ctx.assets.stageModel, 1.0f);
    kit.SetModelOpacity(ctx.assets.carModel, 1.0f);
  }
  DrawMusicLabel(ctx);
  DrawTitleHint(ctx);
  return true;
}
