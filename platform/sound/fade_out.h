// fade_out.h -- the last few milliseconds of stopped plays, fading to silence.
#pragma once

#include <cstdint>
#include <vector>

// A stopped sound fades out over this long instead of being cut mid-wave, which clicks.
constexpr double kFadeOutSeconds = 0.005;

// Where one play of a sound stood when it was stopped.
struct StoppedPlay {
  double position = 0.0;  // in sample frames, with the fraction the mixer had reached
  bool looping = false;
};

// `length` frames of every play of `pcm` (interleaved, `channels` samples a frame) from where it
// stood, summed and faded from full level to silence; a looping play runs on round its end, any
// other ends with the sound. `rest` (interleaved too, already fading) is added as it is.
std::vector<int16_t> FadeOutSamples(const std::vector<int16_t>& pcm, int channels,
                                    const std::vector<StoppedPlay>& plays, int length,
                                    const std::vector<int16_t>& rest);
