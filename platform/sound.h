// sound.h -- WAV sounds played through OpenAL Soft.
#pragma once

class SoundSystem {
 public:
  SoundSystem();
  ~SoundSystem();
};
