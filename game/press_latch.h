// press_latch.h -- a key that acts once per press, however long it is held.
#pragma once

// Keys are read as levels, once a frame; the latch turns them into presses. It is set while the
// key is held and cleared when it is seen released, so only the frame that first sees the key
// down makes a press.
class PressLatch {
 public:
  // Given whether the key is held in this frame: true in the frame of a fresh press only.
  bool Pressed(bool down) {
    const bool press = down && !held_;
    held_ = down;
    return press;
  }
  // A press that has already acted some other way: nothing more until the key is released.
  void Hold() { held_ = true; }
  // Forgets the press: a key still held then counts as a fresh press.
  void Clear() { held_ = false; }
  // Whether a press that acted is still held.
  bool held() const { return held_; }

 private:
  bool held_ = false;
};
