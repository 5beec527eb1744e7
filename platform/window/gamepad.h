// gamepad.h -- game controllers pressing the same keys the game reads from the keyboard.
#pragma once

#include <vector>

#include "platform/window/key_table.h"
#include "platform/window/presses.h"

union SDL_Event;
struct _SDL_GameController;

class Gamepads {
 public:
  ~Gamepads() { CloseAll(); }
  void CloseAll();
  // Opens controllers as they are plugged in and closes them as they go; keeps every press and
  // release of a button (and push of the stick or trigger past its threshold) for Settle.
  void HandleEvent(const SDL_Event& event);
  // After a frame's events: what each control reads in the frame (see presses.h).
  void Settle();
  // Whether a control reads as held on any controller in this frame; which key each control
  // presses is in the key table.
  bool Reads(PadControl control) const { return presses_.Reads(control); }
  int count() const { return static_cast<int>(pads_.size()); }

 private:
  std::vector<_SDL_GameController*> pads_;
  Presses<kPadControls> presses_;  // by PadControl
};
