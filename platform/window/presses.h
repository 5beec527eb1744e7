// presses.h -- the keys and buttons that went down since the last frame's window messages.
//
// Keys are read as levels once a frame; a tap that goes down and up between two frames would
// never be seen. A press kept here reads as held for the one frame that follows it, so that
// every press counts; a key held across frames reads exactly as it is.
#pragma once

#include <bitset>

template <int kCodes>
class Presses {
 public:
  // At the start of a frame's window messages: the last frame has seen its presses.
  void Clear() { down_.reset(); }
  void Press(int code) {
    if (code >= 0 && code < kCodes) down_.set(code);
  }
  bool Pressed(int code) const { return code >= 0 && code < kCodes && down_.test(code); }

 private:
  std::bitset<kCodes> down_;
};
