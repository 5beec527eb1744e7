// translation_check.cpp -- the printf arguments a text takes, compared between an original
// text and its translation.
#include "game/translation_check.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The argument types a printf format takes, in order, as short names ("int", "long", "double",
// "char*", ...); false for a format whose conversions are not all plain, well-formed ones.
bool ArgumentTypes(const char* format, std::vector<std::string>& types) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0'I", *p) != nullptr) ++p;  // flags
    auto number = [&]() {  // a width or precision: digits, or '*' taking an int
      if (*p == '*') {
        types.emplace_back("int");
        ++p;
        return;
      }
      while (*p >= '0' && *p <= '9') ++p;
    };
    number();
    if (*p == '$') return false;  // a numbered argument
    if (*p == '.') {
      ++p;
      number();
    }
    if (*p == '$') return false;
    std::string length;
    while (*p != '\0' && std::strchr("hlLqjzZt", *p) != nullptr) length += *p++;
    if (length == "q") length = "ll";
    if (length == "Z") length = "z";
    const char conversion = *p;
    if (conversion == '\0') return false;  // cut off
    if (std::strchr("diouxX", conversion) != nullptr) {
      // Short and char arguments are promoted to int.
      if (length.empty() || length == "h" || length == "hh") {
        types.emplace_back("int");
      } else if (length == "l" || length == "ll" || length == "j" || length == "z" ||
                 length == "t") {
        types.push_back("int:" + length);
      } else {
        return false;
      }
    } else if (std::strchr("fFeEgGaA", conversion) != nullptr) {
      if (length.empty() || length == "l") {
        types.emplace_back("double");
      } else if (length == "L") {
        types.emplace_back("long double");
      } else {
        return false;
      }
    } else if (conversion == 'c' || conversion == 's' || conversion == 'p') {
      // Wide characters and strings (%lc, %ls) are not among the game's texts.
      if (!length.empty()) return false;
      types.emplace_back(conversion == 'c' ? "int" : conversion == 's' ? "char*" : "void*");
    } else {
      return false;  // %n, %m, %C, %S and anything printf does not know
    }
  }
  return true;
}

}  // namespace

bool SameConversions(const char* original, const char* translation) {
  std::vector<std::string> want, got;
  return ArgumentTypes(original, want) && ArgumentTypes(translation, got) && want == got;
}

bool TranslationUsable(const char* original, const char* translation) {
  return std::strlen(translation) <= kLongestTranslation &&
         SameConversions(original, translation);
}
