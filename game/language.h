// language.h -- the language of the game's texts, chosen from the player's environment.
//
// The original Japanese texts are the message ids of the game's message catalogues
// ("tesvari.mo" in <folder>/<language>/LC_MESSAGES/). The language follows LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG as gettext reads them, whether or not that locale is installed:
// - no setting, C, C.UTF-8 or POSIX: the original texts, byte for byte;
// - Japanese first: the Japanese catalogue (the original texts, byte for byte, and the lines
//   that name keys), or the original texts where it is missing;
// - any other language: its catalogue where there is one, else English.
#pragma once

#include <string>

#include "game/texts.h"

// The folder of the catalogues: "locale" beside the running program (the build folder, or a
// copied one) when it is there, otherwise installedLocale, relative to the program's folder
// (e.g. "../share/locale") or absolute.
std::string CatalogueFolder(const std::string& installedLocale);

// The catalogue the environment asks for, as the name of its folder in catalogues ("en",
// "pt_BR"); empty for the original texts.
std::string ChosenCatalogue(const std::string& catalogues);

// The texts in the player's language: the original ones, or those of the chosen catalogue.
GameTexts PlayersTexts(const std::string& catalogues);
