// startup.cpp -- start-up: kit settings, the asset catalogue, lights, text tables, ranking, music.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/game_loop.h"
#include "game/fade.h"
#include "game/lighting.h"
#include "screens/screens.h"

namespace {

int Image(GameContext& ctx, const char* name) {
  char path[64];
  std::snprintf(path, sizeof path, "dataQV/%s", name);
  return ctx.kit.LoadImage(path, 0);
}

int Model(GameContext& ctx, const char* name) {
  char path[64];
  std::snprintf(path, sizeof path, "dataQV/%s", name);
  return ctx.kit.LoadModel(path);
}

int Sound(GameContext& ctx, const char* name) {
  char path[64];
  std::snprintf(path, sizeof path, "dataQV/%s", name);
  return ctx.kit.LoadSound(path, 3, -1);
}

// Every font is anti-aliased with a black outline, in the default (Shift-JIS) charset.
int Font(GameContext& ctx, const char* face, int size, int thickness, int outline, int italic) {
  return ctx.kit.CreateFontToHandle(face, size, thickness, 3, -1, outline, italic, -1);
}

// How many bytes of a code page 932 text fit in room bytes without cutting a character in two.
size_t WholeCharacters(const std::string& text, size_t room) {
  size_t end = 0;
  while (end < text.size()) {
    const auto lead = static_cast<unsigned char>(text[end]);
    const size_t length = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
    if (end + length > room) break;
    end += length;
  }
  return std::min(end, text.size());
}

void FillTimeNames(GameContext& ctx) {
  std::memset(ctx.timeNames, 0, sizeof ctx.timeNames);
  for (int i = 0; i < 6; ++i) {
    const std::string& name = ctx.texts.timeNames[i];
    std::memcpy(ctx.timeNames[i], name.data(), WholeCharacters(name, kTimeNameBytes - 1));
  }
}

void FillCodeNames(GameContext& ctx) {
  std::memset(ctx.codeNames, 0, sizeof ctx.codeNames);
  std::strcpy(ctx.codeNames[0], "--");
  for (int i = 1; i <= kPlayerCodeCount; ++i) ctx.codeNames[i][0] = static_cast<char>('A' + i - 1);
}

}  // namespace

void StartUp(GameContext& ctx) {
  Kit& kit = ctx.kit;
  Assets& a = ctx.assets;

  ctx.screenWidth = 1000.0;
  ctx.screenHeight = 600.0;
  const int w = static_cast<int>(ctx.screenWidth);
  const int h = static_cast<int>(ctx.screenHeight);

  kit.SetScreenMode(w, h, 32, 60);
  kit.SetLogOutputEnabled(0);
  kit.SetWindowTitle(ctx.texts.windowTitle.c_str());
  kit.SetWindowIcon(101);
  kit.SetAntiAliasing(4, 2);
  kit.ChangeWindowMode(1);

  kit.InitLibrary();
  kit.SetDrawTarget(-2);
  ctx.screenState = kTitle;

  a.pauseImage = Image(ctx, "pause.png");
  kit.SetScreenScalingFilter(0);
  a.titleImage = Image(ctx, "title2.png");
  a.enterImage = Image(ctx, "enter.png");
  a.bretImage = Image(ctx, "bret.png");
  a.lImage = Image(ctx, "l.png");
  a.cImage = Image(ctx, "c.png");
  a.stageModel = Model(ctx, "stage2.mqo");
  a.ballModel = Model(ctx, "eneball.mqo");
  a.carModel = Model(ctx, "car.mqo");
  a.sImage = Image(ctx, "s.png");
  a.meiryo21Font = Font(ctx, "Meiryo UI", 21, 5, -1, 0);
  a.consolas150Font = Font(ctx, "Consolas", 150, 5, 3, 1);
  kit.SetMouseCursorVisible(0);

  a.shadowMap = kit.CreateShadowMap(1024, 1024);
  kit.SetShadowArea(a.shadowMap, MakeVec3(-1000, -1, -1000), MakeVec3(1000, 300, 1000));

  a.meiryo30Font = Font(ctx, "Meiryo UI", 30, 5, -1, 0);
  a.meiryo50Font = Font(ctx, "Meiryo UI", 50, 5, -1, 0);
  a.meiryo18Font = Font(ctx, "Meiryo UI", 18, 2, -1, 0);
  a.centuryGothic40Font = Font(ctx, "Century Gothic", 40, 5, 2, 1);
  a.musicSound = Sound(ctx, "hazard.wav");
  a.engineSound = Sound(ctx, "eng5.wav");
  a.hitSound = Sound(ctx, "hit.wav");
  a.confirmSound = Sound(ctx, "openjp.wav");
  a.selectSound = Sound(ctx, "inp.wav");
  a.engineStartSound = Sound(ctx, "engstart.wav");
  a.wheelImage = Image(ctx, "handle.png");
  a.checkSound = Sound(ctx, "check.wav");
  a.clearSound = Sound(ctx, "clear.wav");
  a.readyImage = Image(ctx, "ready.png");
  a.goImage = Image(ctx, "go.png");
  a.colImage = Image(ctx, "col.png");
  a.gearImages[1] = Image(ctx, "1g.png");
  a.gearImages[2] = Image(ctx, "2g.png");
  a.gearImages[3] = Image(ctx, "3g.png");

  ctx.race.engineBaseFreq = kit.GetSoundFrequency(a.engineSound);
  // Music the player left switched off starts silent, as B leaves it: the loop runs on unheard
  // from the first frame, and the title says BGM:OFF from its first frame.
  const bool musicOn = ctx.settings == nullptr || ctx.settings->MusicKeptOn();
  if (!musicOn) kit.SetSoundVolume(0, a.musicSound);
  kit.StartSound(a.musicSound, 3, 1);

  a.spotLight = kit.CreateSpotLight(MakeVec3(320, 1000, 600), MakeVec3(0, -1, 0),
                                    1.5707963705062866f, 0.7853981852531433f, 2000, 0, 0.002f, 0);

  FillTimeNames(ctx);
  a.tickSound = Sound(ctx, "s.wav");
  FillCodeNames(ctx);
  // The board starts as thirty empty places; the file fills it where there is one.
  ctx.rankingFile.Read();
  a.consolas12Font = Font(ctx, "Consolas", 12, 2, 2, 1);

  // The lines that name keys under a catalogue's texts; the original start-up makes no more fonts.
  if (ctx.texts.translated) a.hintFont = Font(ctx, "Meiryo UI", 18, 2, 2, 0);

  // The title is first drawn in daytime light, until a time of day is chosen for a race.
  ApplyLightingPreset(ctx, kDaytime);
  ctx.musicOn = musicOn ? 1 : 0;
  ctx.musicKeyLatch.Clear();
}
