// gamepad.cpp -- game controllers through SDL's controller mapping.
#include "platform/window/gamepad.h"

#include <SDL.h>

#include <algorithm>

#include "kit/kit.h"

namespace {

constexpr Sint16 kStickThreshold = 16000;   // about half-way over
constexpr Sint16 kTriggerThreshold = 8000;  // a quarter pulled

// Whether the controls that stand for a key are on: button(b) for a button, pushed(c) for the
// stick left or right or the trigger (codes of Gamepads).
template <typename Button, typename Pushed>
bool StandsFor(int keyCode, Button button, Pushed pushed, int stickLeft, int stickRight,
               int trigger) {
  switch (keyCode) {
    case kKeyLeft:
      return button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || pushed(stickLeft);
    case kKeyRight:
      return button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || pushed(stickRight);
    case kKeyEnter:
      return button(SDL_CONTROLLER_BUTTON_A) || button(SDL_CONTROLLER_BUTTON_START);
    case kKeyLeftShift:
      return button(SDL_CONTROLLER_BUTTON_A) || pushed(trigger);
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
  } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
    static_assert(SDL_CONTROLLER_BUTTON_MAX <= kStickLeft, "buttons come before the pushes");
    presses_.Down(event.cbutton.button);
  } else if (event.type == SDL_CONTROLLERBUTTONUP) {
    presses_.Up(event.cbutton.button);
  } else if (event.type == SDL_CONTROLLERAXISMOTION) {
    // A push past the threshold is a press, a return short of it a release (a change that is
    // none is passed over).
    const Sint16 value = event.caxis.value;
    if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
      value < -kStickThreshold ? presses_.Down(kStickLeft) : presses_.Up(kStickLeft);
      value > kStickThreshold ? presses_.Down(kStickRight) : presses_.Up(kStickRight);
    } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
      value > kTriggerThreshold ? presses_.Down(kTrigger) : presses_.Up(kTrigger);
    }
  }
}

void Gamepads::Settle() {
  presses_.Settle([this](int control) {
    return std::any_of(pads_.begin(), pads_.end(), [control](SDL_GameController* pad) {
      switch (control) {
        case kStickLeft:
          return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) < -kStickThreshold;
        case kStickRight:
          return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) > kStickThreshold;
        case kTrigger:
          return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >
                 kTriggerThreshold;
        default:
          return SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(control)) !=
                 0;
      }
    });
  });
}

bool Gamepads::IsDown(int keyCode) const {
  auto reads = [this](int control) { return presses_.Reads(control); };
  return StandsFor(keyCode, reads, reads, kStickLeft, kStickRight, kTrigger);
}
