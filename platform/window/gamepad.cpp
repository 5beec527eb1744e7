// gamepad.cpp -- game controllers through SDL's controller mapping.
#include "platform/window/gamepad.h"

#include <SDL.h>

#include <algorithm>

#include "platform/kit.h"

namespace {

constexpr Sint16 kStickThreshold = 16000;   // about half-way over
constexpr Sint16 kTriggerThreshold = 8000;  // a quarter pulled

bool PadHolds(SDL_GameController* pad, int keyCode) {
  auto button = [pad](SDL_GameControllerButton b) {
    return SDL_GameControllerGetButton(pad, b) != 0;
  };
  auto axis = [pad](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(pad, a); };
  switch (keyCode) {
    case kKeyLeft:
      return button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) ||
             axis(SDL_CONTROLLER_AXIS_LEFTX) < -kStickThreshold;
    case kKeyRight:
      return button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) ||
             axis(SDL_CONTROLLER_AXIS_LEFTX) > kStickThreshold;
    case kKeyEnter:
      return button(SDL_CONTROLLER_BUTTON_A) || button(SDL_CONTROLLER_BUTTON_START);
    case kKeyLeftShift:
      return button(SDL_CONTROLLER_BUTTON_A) ||
             axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerThreshold;
    case kKeyBackspace:
      return button(SDL_CONTROLLER_BUTTON_B);
    case kKeyEscape:
      return button(SDL_CONTROLLER_BUTTON_BACK);
    case kKeyB:
      return button(SDL_CONTROLLER_BUTTON_Y);
    case kKeyR:
      return button(SDL_CONTROLLER_BUTTON_X);
    default:
      return false;
  }
}

}  // namespace

void Gamepads::CloseAll() {
  for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
  pads_.clear();
}

void Gamepads::HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which);
    if (pad != nullptr && std::find(pads_.begin(), pads_.end(), pad) == pads_.end()) {
      pads_.push_back(pad);
    }
  } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(event.cdevice.which);
    auto it = std::find(pads_.begin(), pads_.end(), pad);
    if (it != pads_.end()) {
      SDL_GameControllerClose(*it);
      pads_.erase(it);
    }
  }
}

bool Gamepads::IsDown(int keyCode) const {
  return std::any_of(pads_.begin(), pads_.end(),
                     [keyCode](SDL_GameController* pad) { return PadHolds(pad, keyCode); });
}
