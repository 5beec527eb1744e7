// fade_out.cpp -- a stopped play's continuation under a raised-cosine fade.
#include "platform/sound/fade_out.h"

#include <algorithm>
#include <cmath>

// Sums in floating point what is left of an earlier fade and each play's next frames, weighted by
// a falling cosine, then rounds the total to 16 bits.
std::vector<int16_t> FadeOutSamples(const std::vector<int16_t>& pcm, int channels,
                                    const std::vector<StoppedPlay>& plays, int length,
                                    const std::vector<int16_t>& rest) {
  const size_t width = static_cast<size_t>(std::max(channels, 1));
  const long frames = static_cast<long>(pcm.size() / width);
  std::vector<float> mix(static_cast<size_t>(std::max(length, 0)) * width, 0.0f);
  // Copied without the new fade's level, as it is already fading; anything beyond `length` frames
  // is dropped.
  for (size_t i = 0; i < mix.size() && i < rest.size(); ++i) mix[i] = rest[i];
  const double pi = 3.14159265358979323846;
  for (const StoppedPlay& play : plays) {
    // With no frames the modulo below would divide by zero; `rest` still goes out.
    if (frames == 0) break;
    for (int n = 0; n < length; ++n) {
      // The mixer reads between two frames; so does the fade, so that it starts on the very
      // value the play would have given next.
      const double at = play.position + n;
      long first = static_cast<long>(std::floor(at));
      const double between = at - static_cast<double>(first);
      long second = first + 1;
      if (play.looping) {
        // With 100 frames, position 99.25 blends frame 99 with frame 0, three parts to one.
        first = ((first % frames) + frames) % frames;
        second = (first + 1) % frames;
      } else if (first < 0 || first >= frames) {
        break;
      }
      // For length 4 the levels are 1, 0.85, 0.5 and 0.15.
      const double level = 0.5 * (1.0 + std::cos(pi * n / length));
      for (size_t c = 0; c < width; ++c) {
        const double a = pcm[static_cast<size_t>(first) * width + c];
        // Past the last frame of a play that does not loop, the blend runs towards silence.
        const double b = second < frames ? pcm[static_cast<size_t>(second) * width + c] : 0.0;
        mix[static_cast<size_t>(n) * width + c] +=
            static_cast<float>((a + (b - a) * between) * level);
      }
    }
  }
  std::vector<int16_t> out(mix.size());
  // Clamped only after summing, since overlapping plays can exceed 16 bits.
  for (size_t i = 0; i < mix.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i], -32768.0f, 32767.0f)));
  return out;
}
