// game_folder.h -- where the game keeps its files and finds its data.
//
// The game reads "dataQV/..." and keeps "TimeRanking.tr" and "excd.ex" relative to its working
// directory. Run from a folder that holds the data or a ranking file (a shared ranking folder),
// it stays there. Otherwise, as when an installed game is started from the desktop, it moves
// into a folder of the player's own ($XDG_DATA_HOME/tesvari, by default
// ~/.local/share/tesvari). Data not found in the working directory is read from the installed
// data folder.
#pragma once

#include <string>

// Chooses the working directory as above; installedData is the folder that holds the installed
// "dataQV", relative to the folder of the running program (e.g. "../share/games/tesvari") or
// absolute; empty for none. Returns the directory chosen.
std::string EnterGameFolder(const std::string& installedData);

// The player's own folder for the game's files: $XDG_DATA_HOME/tesvari, or
// ~/.local/share/tesvari; empty when neither variable names an absolute folder. Not made here.
std::string PlayerDataFolder();

// The path to open for a data path the game names ("dataQV/car.mqo"): as given when it is a
// regular file in the working directory, otherwise inside the installed data folder when it is
// one there (and nothing lies at the name here). Empty when there is no such regular file, so
// that no loader ever opens a FIFO, a device or a folder.
std::string ResolveDataPath(const char* path);
