// quit_watch.h -- the ways a game is ended from outside (a hang-up, a display that is gone) led
// to the same end as a closed window, so that what the game still has to keep is kept.
//
// SDL turns SIGTERM and SIGINT into a quit event already. A hang-up (SIGHUP, the terminal
// closed) is noted here and read as the window closed on the next frame. A display that is
// gone (Xlib's fatal I/O error) cannot be returned from: the game's last words run there and
// the program ends with status 1.
#pragma once

// Installs the hang-up handler and, once Xlib is loaded (after the window opened), the
// display's fatal-error handler. Safe to call more than once.
void WatchQuitSignals();

// Whether a hang-up came since the start.
bool QuitSignalled();

// What the game does when it must end at once (the display is gone): given the data pointer.
// Nothing is called for null.
void SetLastWords(void (*lastWords)(void* data), void* data);
