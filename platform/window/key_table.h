// key_table.h -- every key the game reads, once: its kit code, the keyboard keys and controller
// controls that press it, and its name in the replay harness's key files.
//
// No SDL here, so that the game code (which reads the key files and links no SDL) can use the
// table too. The keyboard keys are USB usage numbers (the HID keyboard page), which are SDL's
// scan codes; the controller's buttons are numbered as SDL's game-controller buttons.
// window.cpp and gamepad.cpp check both against SDL's own names.
#pragma once

#include <cstring>

#include "kit/kit.h"

// Keyboard keys by their USB usage number.
enum UsbKey : int {
  kUsbNone = 0,
  kUsbB = 5,
  kUsbR = 21,
  kUsbReturn = 40,
  kUsbEscape = 41,
  kUsbBackspace = 42,
  kUsbF1 = 58,
  kUsbRight = 79,
  kUsbLeft = 80,
  kUsbUp = 82,
  kUsbKeypadEnter = 88,
  kUsbLeftShift = 225,
};

// A game controller's controls: its buttons by SDL's numbers (below 32), then the left stick
// pushed left or right and the right trigger pulled, each past its threshold (gamepad.cpp).
enum PadControl : int {
  kPadNone = -1,
  kPadA = 0,
  kPadB = 1,
  kPadX = 2,
  kPadY = 3,
  kPadBack = 4,
  kPadStart = 6,
  kPadDpadLeft = 13,
  kPadDpadRight = 14,
  kPadStickLeft = 32,
  kPadStickRight = 33,
  kPadTrigger = 34,
  kPadControls = 35,  // one more than the highest control
};

struct KeyRow {
  KeyCode code;        // as the game asks the kit for it (kit.h)
  const char* name;    // in a key file's lines "FRAME NAME down|up"
  UsbKey keys[2];      // the keyboard keys that press it (kUsbNone: no second)
  PadControl pads[2];  // the controller's controls that press it (kPadNone: none)
};

// A's one press is both Enter and the throttle: the screens that confirm never drive.
constexpr KeyRow kKeyTable[] = {
    // code         name         keyboard                        controller
    {kKeyEscape,    "Escape",    {kUsbEscape, kUsbNone},         {kPadBack, kPadNone}},
    {kKeyBackspace, "Backspace", {kUsbBackspace, kUsbNone},      {kPadB, kPadNone}},
    {kKeyEnter,     "Enter",     {kUsbReturn, kUsbKeypadEnter},  {kPadA, kPadStart}},
    {kKeyLeftShift, "LShift",    {kUsbLeftShift, kUsbNone},      {kPadA, kPadTrigger}},
    {kKeyB,         "B",         {kUsbB, kUsbNone},              {kPadY, kPadNone}},
    {kKeyLeft,      "Left",      {kUsbLeft, kUsbNone},           {kPadDpadLeft, kPadStickLeft}},
    {kKeyRight,     "Right",     {kUsbRight, kUsbNone},          {kPadDpadRight, kPadStickRight}},
    {kKeyUp,        "Up",        {kUsbUp, kUsbNone},             {kPadNone, kPadNone}},
    {kKeyR,         "R",         {kUsbR, kUsbNone},              {kPadX, kPadNone}},
    {kKeyF1,        "F1",        {kUsbF1, kUsbNone},             {kPadNone, kPadNone}},
};

// The row of a kit code; null for a code no key gives.
constexpr const KeyRow* KeyRowOf(int code) {
  for (const KeyRow& row : kKeyTable) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// The row a key file names; null for a name the table does not hold.
inline const KeyRow* KeyRowNamed(const char* name) {
  for (const KeyRow& row : kKeyTable) {
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

// One row per kit code: a second would never be read.
constexpr bool EachCodeOnce() {
  for (const KeyRow& row : kKeyTable) {
    if (KeyRowOf(row.code) != &row) return false;
  }
  return true;
}
static_assert(EachCodeOnce(), "a kit code has two rows in the key table");
