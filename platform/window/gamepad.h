// gamepad.h -- game controllers pressing the same keys the game reads from the keyboard.
#pragma once

#include <vector>

union SDL_Event;
struct _SDL_GameController;

class Gamepads {
 public:
  ~Gamepads() { CloseAll(); }
  void CloseAll();
  // Opens controllers as they are plugged in and closes them as they go.
  void HandleEvent(const SDL_Event& event);
  // Whether any controller holds a control that stands for this PC scan code:
  // d-pad or left stick left/right for the arrows, A or Start for Enter, A or the right
  // trigger for the throttle (Left Shift), B for Backspace, Back for Escape, Y for the music key,
  // X for a race again (R).
  bool IsDown(int keyCode) const;
  int count() const { return static_cast<int>(pads_.size()); }

 private:
  std::vector<_SDL_GameController*> pads_;
};
