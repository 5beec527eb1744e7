// replay_child.h -- the last steps of a forked test child that becomes the real game.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Mesa's software renderer draws in the game's own thread: with several games on two cores its
// helper threads only add switching, and the picture is the same.
inline void DrawInTheGamesOwnThread() { ::setenv("LP_NUM_THREADS", "0", 1); }

// In a forked child: enters dir and runs args (args[0] is the program) there, drawing in the
// game's own thread. Never returns; the child ends with 127 when the program cannot start.
[[noreturn]] inline void ExecGameIn(const std::string& dir, std::vector<std::string> args) {
  if (::chdir(dir.c_str()) != 0) ::_exit(127);
  DrawInTheGamesOwnThread();
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}
