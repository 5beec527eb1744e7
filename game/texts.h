// texts.h -- every text of the game that is not plain ASCII, as the code page 932 (Shift-JIS)
// bytes that the kit takes. The texts are written readably in texts.cpp and converted once.
#pragma once

#include <functional>
#include <string>

constexpr int kControlsRows = 9;  // the actions of the controls panel

struct GameTexts {
  std::string windowTitle;     // "Tesvari ~KESTIL~　1.7"
  std::string timeNames[6];    // "ランダム", "早朝", "昼", "夕方", "真夜中", "明け方"
  std::string ownAverage;      // "あなたの平均：%s：%.2fs"
  std::string arrowChoice;     // "← %s →"
  std::string codeSelectHelp;  // "マイコードセレクト (...)"
  std::string timeSelectHelp;  // "タイムセレクト（...）"
  std::string clearPercent;    // "CLEAR:%.2f％"
  std::string bestTimeNone;    // "YOURCODE:%s 最速タイム:%s：-----秒"
  std::string bestTime;        // "YOURCODE:%s 最速タイム:%s：%.2f秒"
  std::string retired;         // "リタイア"
  std::string resultTime;      // "タイム：%.2f秒"
  std::string placeOfCount;    // "%d位/%d位中"
  std::string gapToPlace;      // "%d位まであと -%.2fs"
  std::string firstOfCount;    // "1位/%d位中"
  std::string outOfRanking;    // "ランク外"
  std::string gapToLast;       // "30位まであと -%.2fs"

  // The lines that name keys. The pause's line is shown under every text set; the others only
  // under a catalogue's texts, so that the original screens stay as they were.
  std::string pauseHint;   // Backspace and R, under the pause image
  std::string titleHint;   // F1 and B on the title
  std::string startHint;   // the throttle and the steering, the first seconds of a race
  std::string resultHint;  // R beside the result's Backspace prompt

  // The controls panel that F1 shows on any screen.
  std::string controlsTitle;                   // "操作方法"
  std::string controlsHeads[3];                // action, keyboard, controller
  std::string controlsRows[kControlsRows][3];  // each action with its key and button
  std::string controlsClose;                   // how the panel closes

  // A catalogue's texts (the Japanese one too), not the original ones: the screens then name
  // their keys, and the few things the original does that a player cannot be expected to guess
  // (a pause over the result, "random" coming back as the hour it drew) are put right.
  bool translated = false;
};

// The original texts.
const GameTexts& Texts();

// The texts with each original text (UTF-8) replaced by translate's answer for it (UTF-8).
// The window caption stays as it is.
GameTexts MakeTexts(const std::function<const char*(const char* original)>& translate);
