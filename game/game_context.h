// game_context.h -- the one record that holds everything the game keeps from frame to frame.
#pragma once

#include "game/press_latch.h"
#include "game/texts.h"
#include "kit/kit.h"
#include "race/race_state.h"
#include "ranking/ranking.h"
#include "ranking/ranking_file.h"

// The current screen. Screens run in this order within a frame: Title, CodeGate, RaceSetup,
// Race, CodeSelect, TimeSelect.
enum ScreenState : int {
  kTitle = 0,
  kCodeGate = 1,
  kRaceSetup = 2,
  kRace = 3,
  kCodeSelect = 5,
  kTimeSelect = 6,
};

constexpr int kPlayerCodeCount = 26;                   // "A" .. "Z" are codes 1 .. 26
constexpr int kCodeNameCount = kPlayerCodeCount + 1;  // "--" is code 0
constexpr int kCodeNameBytes = 28;
// The times of day in the order the choice lists them. The values number the lighting presets
// and index the time names.
enum TimeOfDay : int {
  kRandomTime = 0,  // only a choice: a time drawn from the other five replaces it
  kEarlyMorning = 1,
  kDaytime = 2,
  kEvening = 3,
  kMidnight = 4,
  kDawn = 5,
};

constexpr int kTimeNameCount = 10;  // six names, four empty entries
constexpr int kTimeNameBytes = 32;  // the original names take ten bytes, translated ones more

constexpr char kRankingFile[] = "TimeRanking.tr";
constexpr char kBallLayoutFile[] = "excd.ex";

// Handles of everything loaded at start-up; they live until the program ends.
struct Assets {
  // Images.
  int pauseImage = -1, titleImage = -1, enterImage = -1, bretImage = -1;
  int lImage = -1, cImage = -1, sImage = -1, wheelImage = -1;
  int readyImage = -1, goImage = -1, colImage = -1;
  int gearImages[10] = {};  // [1], [2], [3] are the gear indicators; the rest hold 0
  // Models.
  int stageModel = -1, ballModel = -1, carModel = -1;
  // Sounds.
  int musicSound = -1, engineSound = -1, hitSound = -1, confirmSound = -1, selectSound = -1;
  int engineStartSound = -1, checkSound = -1, clearSound = -1, tickSound = -1;
  // Fonts.
  int meiryo21Font = -1, consolas150Font = -1, meiryo30Font = -1, meiryo50Font = -1;
  int meiryo18Font = -1, centuryGothic40Font = -1, consolas12Font = -1;
  // The lines that name keys, with a black outline as thick as the ranking board's so that they
  // read over any picture; made only for a catalogue's texts (see HintFont).
  int hintFont = -1;
  // Lights and shadows.
  int shadowMap = -1, spotLight = -1;
};

struct GameContext {
  explicit GameContext(Kit& k, SettingsKeeper* kept = nullptr) : kit(k), settings(kept) {}

  Kit& kit;
  SettingsKeeper* settings;  // none: every run starts from the defaults and keeps nothing
  Assets assets;
  GameTexts texts = Texts();  // in the player's language; the original ones unless told

  // Screen flow.
  int screenState = kTitle;
  int confirmPending = 0;  // 1 from the confirming key press until the hand-over frame
  int fadeFrames = 0;      // frames counted since the confirm
  double fade = 0.0;       // brightness of the current screen; blend parameter 255 x fade
  double blinkPhase = 0.0;
  double screenWidth = 1000.0;
  double screenHeight = 600.0;

  // The controls panel (F1), shown over any screen; it holds the keys back while it is up.
  int controlsShown = 0;
  PressLatch controlsKeyLatch;  // F1
  // Held while an Escape press that has already acted (closing the panel, going back a screen,
  // giving a race up) is still held: no screen sees it.
  PressLatch escapeLatch;
  int controlsPausedRace = 0;   // the panel paused the race and resumes it when it closes

  // A race again in one key (R): from the press until the next race is set up.
  int raceAgain = 0;
  PressLatch raceAgainKeyLatch;  // R

  // Title.
  int musicOn = 1;
  PressLatch musicKeyLatch;  // B
  double titleAngle = 0.0;
  Vec3 titleCameraPos = {0.0f, 0.0f, 0.0f};
  double enterGlow = 0.0;
  int rankReloadTimer = 0;
  RankingStats stats = {};

  // Player code, chosen once per run.
  int playerCode = 0;
  char playerCodeText[32] = {};  // empty until a code has been chosen
  char codeNames[kCodeNameCount][kCodeNameBytes] = {};
  PressLatch leftKeyLatch;  // both choice screens share the two
  PressLatch rightKeyLatch;
  int codeKeysArmed = 0;
  int timeSelectFromCode = 0;  // the time of day follows the code choice: Escape goes back there

  // Time of day.
  TimeOfDay timeOfDay = kRandomTime;
  int timeOfDayRandom = 0;  // "random" was chosen: a race again draws the time of day anew
  char timeNames[kTimeNameCount][kTimeNameBytes] = {};

  // Race.
  RaceState race;
  float cameraYaw = 0.0f;

  // Ranking: its one owner keeps the board and every finished time on its way to the file; the
  // game reads the board and hands a finished time over once, at the end of its race.
  RankingFile rankingFile{kRankingFile};
  const TimeRanking& ranking = rankingFile.board();
  int rankPlaces = kRankPlaces;
};

// The font of the lines that name keys: the outlined one where it was made, else the plain
// Meiryo UI 18 of the instruction lines.
inline int HintFont(const GameContext& ctx) {
  return ctx.assets.hintFont != -1 ? ctx.assets.hintFont : ctx.assets.meiryo18Font;
}

// True once a player code has been chosen in this run.
inline bool HasPlayerCode(const GameContext& ctx) { return ctx.playerCodeText[0] != '\0'; }

// The text of a player-code index; a code outside 0..26, which only a damaged ranking file can
// hold, reads "??".
const char* CodeName(const GameContext& ctx, int code);
