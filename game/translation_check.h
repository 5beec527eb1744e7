// translation_check.h -- whether a catalogue's translation can stand in for its original text:
// the game hands its texts to printf as formats, so a translation must take exactly the
// arguments its original takes, and must fit on a line of the screen.
#pragma once

#include <cstddef>

// The longest translation used, in bytes (UTF-8): every text is one line of the 1000-pixel
// screen, and no line there shows more than about 250 characters even at the smallest font.
// The game's own English is at most about 100 bytes a text.
constexpr size_t kLongestTranslation = 512;

// Whether the printf conversions of translation take the same arguments as those of
// original, in the same order: the same count, and each of the same type (%d and %i alike,
// %f, %e, %g and %a alike, a length modifier and a '*' width or precision counted as printf
// reads them). "%%" takes none. A conversion that printf would not read as the game means --
// %n (which writes through its argument), a numbered argument ("%1$s"), an unknown or
// unfinished one -- makes them differ.
bool SameConversions(const char* original, const char* translation);

// Whether translation may replace original: the same conversions, and not longer than
// kLongestTranslation.
bool TranslationUsable(const char* original, const char* translation);
