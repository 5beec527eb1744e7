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
  // At the start of a frame's events: the presses the last frame saw are forgotten.
  void StartFrame() { presses_.Clear(); }
  // Opens controllers as they are plugged in and closes them as they go; keeps the buttons
  // pressed (and the stick and trigger pushed past their thresholds) since StartFrame.
  void HandleEvent(const SDL_Event& event);
  // Whether any controller holds a control that stands for this PC scan code, or one was
  // pressed since StartFrame (a tap between two frames counts for one frame):
  // d-pad or left stick left/right for the arrows, A or Start for Enter, A or the right
  // trigger for the throttle (Left Shift), B for Backspace, Back for Escape, Y for the music key,
  // X for a race again (R).
  bool IsDown(int keyCode) const;
  int count() const { return static_cast<int>(pads_.size()); }

 private:
  // Buttons by their SDL number (fewer than 32), then the pushes of the stick and trigger.
  static constexpr int kStickLeft = 32, kStickRight = 33, kTrigger = 34, kControls = 35;
  std::vector<_SDL_GameController*> pads_;
  Presses<kControls> presses_;
};
