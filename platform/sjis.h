// sjis.h -- the game's code page 932 texts as UTF-8 for SDL.
#pragma once

#include <string>

// Invalid bytes become U+FFFD; the conversion never fails.
std::string Cp932ToUtf8(const std::string& cp932);
