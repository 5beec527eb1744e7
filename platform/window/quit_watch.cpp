// quit_watch.cpp -- a hang-up and a lost display end the game as a closed window does.
#include "platform/window/quit_watch.h"

#include <dlfcn.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

volatile sig_atomic_t hungUp = 0;
std::atomic<void (*)(void*)> lastWordsFn{nullptr};
std::atomic<void*> lastWordsData{nullptr};
std::atomic<bool> ending{false};

void OnHangUp(int) { hungUp = 1; }

// Xlib calls this when the connection to the display breaks; returning would end the program
// there and then, so the game's last words come first.
int OnDisplayLost(void*) {
  if (!ending.exchange(true)) {
    std::fprintf(stderr, "tesvari: the display went away; the game ends\n");
    void (*fn)(void*) = lastWordsFn.load();
    if (fn != nullptr) fn(lastWordsData.load());
  }
  std::_Exit(1);
}

}  // namespace

void WatchQuitSignals() {
  struct sigaction action = {};
  action.sa_handler = OnHangUp;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGHUP, &action, nullptr);
  // SDL loads Xlib on its own; only a library already loaded is looked up, never loaded here.
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(::dlsym(xlib, "XSetIOErrorHandler"));
  if (set != nullptr) set(&OnDisplayLost);
  ::dlclose(xlib);  // SDL still holds it
}

bool QuitSignalled() { return hungUp != 0; }

void SetLastWords(void (*lastWords)(void* data), void* data) {
  lastWordsData = data;
  lastWordsFn = lastWords;
}
