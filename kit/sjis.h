// sjis.h -- the game's texts are code page 932 (Shift-JIS) byte strings; source files, fonts and
// SDL speak UTF-8. Both directions go through iconv here and nowhere else.
#pragma once

#include <string>

// A character with no code page 932 form becomes '?'; the conversion never fails.
std::string Utf8ToCp932(const std::string& utf8);

// A byte that is no code page 932 character becomes U+FFFD; the conversion never fails.
std::string Cp932ToUtf8(const std::string& cp932);
