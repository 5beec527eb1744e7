// texts.cpp -- the game's own texts, converted once to code page 932.
#include "app/texts.h"

#include <iconv.h>

#include <cerrno>

std::string ToCodePage932(const std::string& utf8) {
  std::string out;
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char buffer[256];
  while (inLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character with no code page 932 form: skip its UTF-8 bytes.
      out.push_back('?');
      do {
        ++in;
        --inLeft;
      } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
  }
  iconv_close(cd);
  return out;
}

const GameTexts& Texts() {
  static const GameTexts texts = [] {
    GameTexts t;
    t.windowTitle = ToCodePage932("Tesvari ~KESTIL~\u30001.7");
    const char* names[6] = {"ランダム", "早朝", "昼", "夕方", "真夜中", "明け方"};
    for (int i = 0; i < 6; ++i) t.timeNames[i] = ToCodePage932(names[i]);
    t.ownAverage = ToCodePage932("あなたの平均：%s：%.2fs");
    t.arrowChoice = ToCodePage932("← %s →");
    t.codeSelectHelp = ToCodePage932(
        "マイコードセレクト (フォルダが共有化されているパソコンと対戦する際はかぶらないように"
        "してください。)");
    t.timeSelectHelp =
        ToCodePage932("タイムセレクト（なにを選択してもいいです。光や影が変わります。）");
    t.clearPercent = ToCodePage932("CLEAR:%.2f％");
    t.bestTimeNone = ToCodePage932("YOURCODE:%s 最速タイム:%s：-----秒");
    t.bestTime = ToCodePage932("YOURCODE:%s 最速タイム:%s：%.2f秒");
    t.retired = ToCodePage932("リタイア");
    t.resultTime = ToCodePage932("タイム：%.2f秒");
    t.placeOfCount = ToCodePage932("%d位/%d位中");
    t.gapToPlace = ToCodePage932("%d位まであと -%.2fs");
    t.firstOfCount = ToCodePage932("1位/%d位中");
    t.outOfRanking = ToCodePage932("ランク外");
    t.gapToLast = ToCodePage932("30位まであと -%.2fs");
    return t;
  }();
  return texts;
}
