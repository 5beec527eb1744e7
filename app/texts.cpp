// texts.cpp -- the game's own texts, converted once to code page 932.
#include "app/texts.h"

#include "platform/text/sjis.h"

// The table is built on the first call, and later calls return the same object, so the conversion
// is paid for once and the reference stays valid while the program runs.
const GameTexts& Texts() {
  static const GameTexts texts = [] {
    GameTexts t;
    t.windowTitle = Utf8ToCp932("Tesvari ~KESTIL~\u30001.7");
    const char* names[6] = {"ランダム", "早朝", "昼", "夕方", "真夜中", "明け方"};
    // Start-up copies these names by index, so their order is part of the meaning.
    for (int i = 0; i < 6; ++i) t.timeNames[i] = Utf8ToCp932(names[i]);
    // In the printf-style texts from here on, the placeholders must keep their order and types
    // when the wording changes.
    t.ownAverage = Utf8ToCp932("あなたの平均：%s：%.2fs");
    t.arrowChoice = Utf8ToCp932("← %s →");
    t.codeSelectHelp = Utf8ToCp932(
        "マイコードセレクト (フォルダが共有化されているパソコンと対戦する際はかぶらないように"
        "してください。)");
    t.timeSelectHelp =
        Utf8ToCp932("タイムセレクト（なにを選択してもいいです。光や影が変わります。）");
    t.clearPercent = Utf8ToCp932("CLEAR:%.2f％");
    t.bestTimeNone = Utf8ToCp932("YOURCODE:%s 最速タイム:%s：-----秒");
    t.bestTime = Utf8ToCp932("YOURCODE:%s 最速タイム:%s：%.2f秒");
    t.retired = Utf8ToCp932("リタイア");
    t.resultTime = Utf8ToCp932("タイム：%.2f秒");
    t.placeOfCount = Utf8ToCp932("%d位/%d位中");
    t.gapToPlace = Utf8ToCp932("%d位まであと -%.2fs");
    t.firstOfCount = Utf8ToCp932("1位/%d位中");
    t.outOfRanking = Utf8ToCp932("ランク外");
    t.gapToLast = Utf8ToCp932("30位まであと -%.2fs");
    return t;
  }();
  return texts;
}
