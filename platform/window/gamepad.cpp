// gamepad.cpp -- game controllers through SDL's controller mapping.
#include "platform/window/gamepad.h"

#include <SDL.h>

#include <algorithm>

namespace {

// Turns SDL controller events into presses and releases of numbered controls, with all open pads
// feeding the same presses_. HandleEvent also keeps pads_ in step with controllers being plugged
// in and removed, and Settle lets presses_ check a control against what the pads report at that
// moment.
constexpr Sint16 kStickThreshold = 16000;   // about half-way over
constexpr Sint16 kTriggerThreshold = 8000;  // a quarter pulled

// The key table numbers the buttons as SDL does.
constexpr bool Same(int ours, int sdls) { return ours == sdls; }
// HandleEvent passes SDL's button numbers on unconverted, so a differing number would press the
// wrong control.
static_assert(Same(kPadA, SDL_CONTROLLER_BUTTON_A) && Same(kPadB, SDL_CONTROLLER_BUTTON_B) &&
              Same(kPadX, SDL_CONTROLLER_BUTTON_X) && Same(kPadY, SDL_CONTROLLER_BUTTON_Y) &&
              Same(kPadBack, SDL_CONTROLLER_BUTTON_BACK) &&
              Same(kPadStart, SDL_CONTROLLER_BUTTON_START) &&
              Same(kPadDpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT) &&
              Same(kPadDpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
              "the key table's controller buttons are SDL's");
// A push numbered among the buttons would share its presses with one of them.
static_assert(static_cast<int>(SDL_CONTROLLER_BUTTON_MAX) <= kPadStickLeft,
              "buttons come before the pushes");

}  // namespace

void Gamepads::CloseAll() {
  for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
  pads_.clear();
}

void Gamepads::HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    // For an added controller, which is a device index; for a removed one it is an instance id,
    // hence the different lookup below.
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
    presses_.Down(event.cbutton.button);
  } else if (event.type == SDL_CONTROLLERBUTTONUP) {
    presses_.Up(event.cbutton.button);
  } else if (event.type == SDL_CONTROLLERAXISMOTION) {
    // A push past the threshold is a press, a return short of it a release (a change that is
    // none is passed over).
    const Sint16 value = event.caxis.value;
    if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
      // Each motion reports both sides: -20000 presses left and releases right, so a stick flung
      // across never holds both.
      value < -kStickThreshold ? presses_.Down(kPadStickLeft) : presses_.Up(kPadStickLeft);
      value > kStickThreshold ? presses_.Down(kPadStickRight) : presses_.Up(kPadStickRight);
    } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
      value > kTriggerThreshold ? presses_.Down(kPadTrigger) : presses_.Up(kPadTrigger);
    }
  }
}

void Gamepads::Settle() {
  presses_.Settle([this](int control) {
    // A control counts as held while at least one pad holds it; a removed pad no longer has a say,
    // and with no pads nothing is held.
    return std::any_of(pads_.begin(), pads_.end(), [control](SDL_GameController* pad) {
      switch (control) {
        case kPadStickLeft:
          return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) < -kStickThreshold;
        case kPadStickRight:
          return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) > kStickThreshold;
        case kPadTrigger:
          return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >
                 kTriggerThreshold;
        default:
          // The cast relies on the numbering asserted above.
          return SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(control)) !=
                 0;
      }
    });
  });
}
