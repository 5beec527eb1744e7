// quit_watch_test.cpp -- a hang-up is read as the window closed, so the game ends the way it
// ends for a closed window (storing or rescuing a time that waits) instead of dying at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/window/quit_watch.h"

namespace {

TEST(QuitWatch, AHangUpIsNotedAndDoesNotEndTheProgram) {
  // In a child, so that the handler stays out of the other tests' way.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (QuitSignalled()) ::_exit(3);
    WatchQuitSignals();
    ::raise(SIGHUP);
    ::_exit(QuitSignalled() ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the hang-up ended the program (signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: noted before any came; 4: not noted";
}

}  // namespace
