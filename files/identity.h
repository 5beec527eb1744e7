// identity.h -- who runs the game and on which machine, to name a game's journal.
#pragma once

#include <string>

namespace files {

// The machine's name, and the name of the user running the game.
std::string HostName();
std::string UserName();

}  // namespace files
