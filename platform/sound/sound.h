// sound.h -- WAV sounds played through OpenAL Soft, or silently when there is no audio device.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>
#include <vector>

// Each loaded sound is one OpenAL buffer (16-bit PCM at the file's own rate, mono or stereo)
// and a few sources, so that it can overlap itself. Without a device the sounds are still read
// (handles and rates stay the same) but nothing is played.
class SoundSystem {
 public:
  // Opens the default audio device; when that fails the game runs silent.
  SoundSystem();
  // Plays on a device its caller opened and keeps (tests use OpenAL Soft's loopback device);
  // contextAttributes go to alcCreateContext as they are. A null device runs silent.
  SoundSystem(ALCdevice* device, const ALCint* contextAttributes);
  ~SoundSystem();
  SoundSystem(const SoundSystem&) = delete;
  SoundSystem& operator=(const SoundSystem&) = delete;

  // True when sounds reach a device.
  bool audible() const { return context_ != nullptr; }

  // A handle, or -1 for a missing, broken or empty file. Up to playCount plays of the sound
  // can overlap (1..16). A valid reuseHandle is loaded over; otherwise a new handle is made.
  int Load(const char* path, int playCount, int reuseHandle);
  // playType 3 loops, any other plays once; both return at once. fromTop 0 resumes the play
  // that Stop cut off, if there is one.
  void Start(int sound, int playType, int fromTop);
  // Stops every play of the sound. Each fades out over 5 ms from where it was, as a cut
  // mid-wave clicks; a start afterwards plays from the top at once.
  void Stop(int sound);
  // 0 silent, 255 full, linear in between; above 255 stays full. Now and for later plays.
  void SetVolume(int volume, int sound);
  // The sample's own rate in Hz; -1 for an invalid handle.
  int Frequency(int sound) const;
  // Plays the sound at this many samples a second (clamped to 100..200000 Hz and at most
  // ten times the own rate). Now and for later plays.
  void SetFrequency(int frequency, int sound);

  // For tests: the sound's length in sample frames, and how many of its plays are sounding.
  int Frames(int sound) const;
  int PlayingCount(int sound) const;

 private:
  struct Sound {
    int rate = 0;
    int frames = 0;
    ALuint buffer = 0;
    std::vector<ALuint> sources;
    std::vector<uint64_t> startedAt;  // start order of each source's latest play, 0 = never
    float gain = 1.0f;
    float pitch = 1.0f;
    int resumeSource = -1;  // the play Stop cut off, for a start with fromTop 0
    ALint resumeOffset = 0;
    // The samples as loaded (interleaved when stereo), kept while sounds reach a device: the
    // fade-out of a stopped play is made from them.
    std::vector<int16_t> pcm;
    int channels = 1;
    // The last stop's fade-out, on a source of its own (made at the first stop).
    ALuint fadeSource = 0;
    ALuint fadeBuffer = 0;
    std::vector<int16_t> fade;
  };

  void OpenOn(ALCdevice* device, const ALCint* contextAttributes);
  // Makes our context current (a test may run two systems); false when silent.
  bool Bind() const;
  const Sound* Find(int sound) const;
  Sound* Find(int sound);
  void Release(Sound& sound);
  // Plays the next 5 ms of the paused plays, and what is left of the last fade-out if it was
  // paused with them, fading to silence. Nothing when there is no source for it.
  void FadeOut(Sound& sound, const std::vector<ALuint>& paused);
  // Where a paused play stands, in sample frames with their fraction.
  double PlayPosition(ALuint source) const;

  ALCdevice* device_ = nullptr;
  bool ownsDevice_ = false;
  ALCcontext* context_ = nullptr;
  LPALGETSOURCEI64VSOFT getSourcei64v_ = nullptr;  // positions with their fraction, if offered
  std::vector<Sound> sounds_;
  uint64_t startCounter_ = 0;
};
