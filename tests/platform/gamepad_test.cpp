// A game controller (SDL's virtual one) reads as the keys the game knows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/real_kit.h"

namespace {

class VirtualPad : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.DisableSound();
    // Other tests' windows on the same display may have the focus; like most games, SDL
    // ignores controllers while the window is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(kit.InitLibrary(), 0);
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    // A virtual pad's triggers rest at the bottom of the raw range, as real ones report.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    Pump();
  }
  void TearDown() override {
    if (joystick != nullptr) SDL_JoystickClose(joystick);
  }
  void Pump() {
    for (int i = 0; i < 3; ++i) kit.ProcessWindowMessages();
  }
  void Press(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    Pump();
  }
  void Tilt(SDL_GameControllerAxis a, Sint16 value) {
    SDL_JoystickSetVirtualAxis(joystick, a, value);
    Pump();
  }
  // Every key the game reads, as a bit set in the order of kKeys.
  int HeldKeys() {
    int bits = 0;
    for (int i = 0; i < 7; ++i) bits |= kit.IsKeyDown(kKeys[i]) ? 1 << i : 0;
    return bits;
  }

  static constexpr int kKeys[7] = {kKeyEscape, kKeyBackspace, kKeyEnter, kKeyLeftShift,
                                   kKeyB,      kKeyLeft,      kKeyRight};
  enum : int { kEsc = 1, kBack = 2, kEnter = 4, kShift = 8, kMusic = 16, kLeft = 32, kRight = 64 };
  RealKit kit;
  SDL_Joystick* joystick = nullptr;
};

TEST_F(VirtualPad, ButtonsReadAsTheGamesKeys) {
  EXPECT_EQ(HeldKeys(), 0);
  struct Case {
    SDL_GameControllerButton button;
    int keys;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_A, kEnter | kShift},    {SDL_CONTROLLER_BUTTON_START, kEnter},
      {SDL_CONTROLLER_BUTTON_B, kBack},              {SDL_CONTROLLER_BUTTON_BACK, kEsc},
      {SDL_CONTROLLER_BUTTON_Y, kMusic},             {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight},    {SDL_CONTROLLER_BUTTON_X, 0},
  };
  for (const Case& c : cases) {
    Press(c.button, true);
    EXPECT_EQ(HeldKeys(), c.keys) << SDL_GameControllerGetStringForButton(c.button);
    Press(c.button, false);
    EXPECT_EQ(HeldKeys(), 0);
  }
}

TEST_F(VirtualPad, StickAndTriggerReadAsArrowsAndThrottle) {
  Tilt(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  EXPECT_EQ(HeldKeys(), kLeft);
  Tilt(SDL_CONTROLLER_AXIS_LEFTX, -5000);
  EXPECT_EQ(HeldKeys(), 0) << "a stick at rest or barely moved steers nothing";
  Tilt(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  EXPECT_EQ(HeldKeys(), kRight);
  Tilt(SDL_CONTROLLER_AXIS_LEFTX, 0);
  Tilt(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  EXPECT_EQ(HeldKeys(), kShift);
  Tilt(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  EXPECT_EQ(HeldKeys(), 0);
}

// X races again: it reads as R among the keys the game added, and no other button does.
TEST_F(VirtualPad, XReadsAsTheRaceAgainKey) {
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    const auto button = static_cast<SDL_GameControllerButton>(b);
    Press(button, true);
    EXPECT_EQ(kit.IsAddedKeyDown(kKeyR), button == SDL_CONTROLLER_BUTTON_X ? 1 : 0)
        << SDL_GameControllerGetStringForButton(button);
    EXPECT_EQ(kit.IsAddedKeyDown(kKeyF1) + kit.IsAddedKeyDown(kKeyUp), 0);
    Press(button, false);
  }
}

// A button pressed and let go between two frames, as SDL reports it: both events in one pump.
void QueueButtonTap(SDL_Joystick* joystick, SDL_GameControllerButton button) {
  for (Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.cbutton.which = SDL_JoystickInstanceID(joystick);
    event.cbutton.button = static_cast<Uint8>(button);
    event.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
}

void QueueAxisFlick(SDL_Joystick* joystick, SDL_GameControllerAxis axis, Sint16 value) {
  for (Sint16 v : {value, Sint16{0}}) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = SDL_JoystickInstanceID(joystick);
    event.caxis.axis = static_cast<Uint8>(axis);
    event.caxis.value = v;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
}

TEST_F(VirtualPad, ATapBetweenTwoFramesReadsAsHeldForTheOneFrameAfter) {
  struct Case {
    SDL_GameControllerButton button;
    int keys;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_A, kEnter | kShift},    {SDL_CONTROLLER_BUTTON_START, kEnter},
      {SDL_CONTROLLER_BUTTON_B, kBack},              {SDL_CONTROLLER_BUTTON_BACK, kEsc},
      {SDL_CONTROLLER_BUTTON_Y, kMusic},             {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    QueueButtonTap(joystick, c.button);
    kit.ProcessWindowMessages();
    EXPECT_EQ(HeldKeys(), c.keys);
    kit.ProcessWindowMessages();
    EXPECT_EQ(HeldKeys(), 0);
  }
  // Two taps of Y in consecutive frames are two presses of the music key.
  QueueButtonTap(joystick, SDL_CONTROLLER_BUTTON_Y);
  std::string reads;
  for (int frame = 0; frame < 4; ++frame) {
    if (frame == 1) QueueButtonTap(joystick, SDL_CONTROLLER_BUTTON_Y);
    kit.ProcessWindowMessages();
    reads += kit.IsKeyDown(kKeyB) ? "1" : "0";
  }
  EXPECT_EQ(reads, "1010");
  QueueButtonTap(joystick, SDL_CONTROLLER_BUTTON_X);
  kit.ProcessWindowMessages();
  EXPECT_EQ(kit.IsAddedKeyDown(kKeyR), 1) << "X, a race again";
  kit.ProcessWindowMessages();
  EXPECT_EQ(kit.IsAddedKeyDown(kKeyR), 0);

  // A flick of the stick or a quick pull of the trigger, past the threshold and back.
  struct Flick {
    SDL_GameControllerAxis axis;
    Sint16 value;
    int keys;
  } flicks[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, -30000, kLeft},
      {SDL_CONTROLLER_AXIS_LEFTX, 30000, kRight},
      {SDL_CONTROLLER_AXIS_LEFTX, -5000, 0},
      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, kShift},
  };
  for (const Flick& f : flicks) {
    SCOPED_TRACE(f.value);
    QueueAxisFlick(joystick, f.axis, f.value);
    kit.ProcessWindowMessages();
    EXPECT_EQ(HeldKeys(), f.keys);
    kit.ProcessWindowMessages();
    EXPECT_EQ(HeldKeys(), 0);
  }
}

TEST_F(VirtualPad, UnpluggingThePadReleasesItsKeys) {
  Press(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_EQ(HeldKeys(), kBack);
  SDL_JoystickClose(joystick);
  joystick = nullptr;
  SDL_JoystickDetachVirtual(0);
  Pump();
  EXPECT_EQ(HeldKeys(), 0);
}

}  // namespace
