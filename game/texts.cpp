// texts.cpp -- the game's own texts, converted once to code page 932. Each T("...") is a message
// id of the game's catalogues (po/tesvari.pot is drawn from this file).
#include "game/texts.h"

#include "kit/sjis.h"

// Builds a full set of the game's texts by passing each original UTF-8 string through a translate
// callback and converting the answer to code page 932. Texts that bypass the callback read the
// same in every language. Texts() runs the same builder with a callback that returns its input,
// and keeps that one result for the whole run. The translated flag stays false here, so a caller
// with a catalogue sets it.
GameTexts MakeTexts(const std::function<const char*(const char* original)>& translate) {
  // The answer is converted at once into an owned string, so translate's pointer need only last
  // for this call.
  auto T = [&translate](const char* original) { return Utf8ToCp932(translate(original)); };
  GameTexts t;
  t.windowTitle = Utf8ToCp932("Tesvari ~KESTIL~\u30001.7");
  // Index 0 is the random choice; 1 to 5 follow the order of the lighting presets, matching
  // DrawTimeOfDay's range.
  const std::string names[6] = {T("ランダム"), T("早朝"), T("昼"), T("夕方"), T("真夜中"),
                                T("明け方")};
  for (int i = 0; i < 6; ++i) t.timeNames[i] = names[i];
  t.ownAverage = T("あなたの平均：%s：%.2fs");
  t.arrowChoice = Utf8ToCp932("← %s →");
  t.codeSelectHelp = T(
      "マイコードセレクト (フォルダが共有化されているパソコンと対戦する際はかぶらないように"
      "してください。)");
  t.timeSelectHelp = T("タイムセレクト（なにを選択してもいいです。光や影が変わります。）");
  t.clearPercent = T("CLEAR:%.2f％");
  t.bestTimeNone = T("YOURCODE:%s 最速タイム:%s：-----秒");
  t.bestTime = T("YOURCODE:%s 最速タイム:%s：%.2f秒");
  t.retired = T("リタイア");
  t.resultTime = T("タイム：%.2f秒");
  t.placeOfCount = T("%d位/%d位中");
  t.gapToPlace = T("%d位まであと -%.2fs");
  t.firstOfCount = T("1位/%d位中");
  t.outOfRanking = T("ランク外");
  // The 30 is literal text, so this format takes only the double, unlike gapToPlace, which takes
  // an int first.
  t.gapToLast = T("30位まであと -%.2fs");

  t.pauseHint = T("Backspace：タイトルへ戻る　　R：もう一度走る");
  t.titleHint = T("F1：操作方法　　B：BGM オン・オフ");
  t.startHint = T("アクセル：左Shift または ↑　　ハンドル：← →");
  t.resultHint = T("R：もう一度走る");

  t.controlsTitle = T("操作方法");
  const std::string heads[3] = {T("操作"), T("キーボード"), T("コントローラー")};
  // "B" is a controller button in one row and a keyboard key in another, but both share one
  // message id.
  const std::string rows[kControlsRows][3] = {
      {T("選ぶ（コード・時間帯）、ハンドル"), T("← →"), T("十字キー、左スティック")},
      {T("決定、ゲーム開始"), T("Enter"), T("A、Start")},
      {T("アクセル"), T("左Shift、↑"), T("A、右トリガー")},
      {T("タイトルへ戻る（結果画面・ポーズ中）"), T("Backspace"), T("B")},
      {T("もう一度走る（結果画面・ポーズ中）"), T("R"), T("X")},
      {T("ポーズ・一つ戻る・終了（タイトル）"), T("Esc"), T("Back")},
      {T("BGM オン・オフ（タイトル）"), T("B"), T("Y")},
      {T("フルスクリーン"), T("F11"), T("―")},
      {T("操作方法の表示"), T("F1"), T("―")},
  };
  for (int c = 0; c < 3; ++c) t.controlsHeads[c] = heads[c];
  for (int r = 0; r < kControlsRows; ++r) {
    for (int c = 0; c < 3; ++c) t.controlsRows[r][c] = rows[r][c];
  }
  t.controlsClose = T("F1 または Esc で閉じる");
  return t;
}

const GameTexts& Texts() {
  // Built on the first call; the returned reference stays valid until the program exits.
  static const GameTexts texts = MakeTexts([](const char* original) { return original; });
  return texts;
}
