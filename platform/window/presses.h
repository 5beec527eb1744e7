// presses.h -- what each key or button reads in a frame, so that every press counts.
//
// The game reads keys as levels once a frame. A tap that goes down and up between two frames
// would never be seen, and two taps in consecutive frames would read as one press held for
// both. Here every change of a key since the last frame is kept, in order, and each frame shows
// the next one: a tap reads as held for one frame and released in the next, a second tap after
// it is shown a frame later. A key that changes at most once between two frames (any key held
// and let go at a human pace) reads exactly as its level.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

template <int kCodes>
class Presses {
 public:
  // The events of a frame's window messages, in their order: a fresh press (never a key
  // repeat), a release.
  void Down(int code) { Change(code, true); }
  void Up(int code) { Change(code, false); }

  // After a frame's messages: what each code reads until the next, given whether it is held
  // now (level(code)). With no change waiting, a code reads as its level.
  template <typename Level>
  void Settle(Level level) {
    for (int c = 0; c < kCodes; ++c) {
      if (pending_[c] == 0) {
        read_[c] = level(c);
        continue;
      }
      // The changes alternate and end with the last event's: the first still to be shown is
      // that one when an odd number wait.
      bool next = pending_[c] % 2 == 1 ? lastDown_[c] : !lastDown_[c];
      if (next == read_[c]) {  // already shown (the level showed it first)
        --pending_[c];
        if (pending_[c] == 0) {
          read_[c] = level(c);
          continue;
        }
        next = !next;
      }
      read_[c] = next;
      --pending_[c];
    }
  }

  bool Reads(int code) const { return code >= 0 && code < kCodes && read_[code]; }

 private:
  // More changes than a player makes in one frame: the oldest press and release go.
  static constexpr uint8_t kMostPending = 8;

  void Change(int code, bool down) {
    if (code < 0 || code >= kCodes) return;
    if (pending_[code] > 0 && lastDown_[code] == down) return;  // no change after all
    if (pending_[code] >= kMostPending) pending_[code] -= 2;
    ++pending_[code];
    lastDown_[code] = down;
  }

  std::bitset<kCodes> read_;
  std::bitset<kCodes> lastDown_;
  std::array<uint8_t, kCodes> pending_{};
};
