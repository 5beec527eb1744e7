// gamepad.h -- game controllers pressing the same keys the game reads from the keyboard.
#pragma once

#include <vector>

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
  // Whether a control that stands for this PC scan code reads as held in this frame: d-pad or
  // left stick left/right for the arrows, A or Start for Enter, A or the right trigger for the
  // throttle (Left Shift), B for Backspace, Back for Escape, Y for the music key, X for a race
  // again (R).
  bool IsDown(int keyCode) const;
  int count() const { return static_cast<int>(pads_.size()); }

 private:
  // Buttons by their SDL number (fewer than 32), then the pushes of the stick and trigger.
  static constexpr int kStickLeft = 32, kStickRight = 33, kTrigger = 34, kControls = 35;
  std::vector<_SDL_GameController*> pads_;
  Presses<kControls> presses_;
};
