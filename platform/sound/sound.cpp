// sound.cpp -- sounds from WAV files, played through OpenAL Soft sources.
#include "platform/sound/sound.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/readers/wav_file.h"
#include "platform/sound/fade_out.h"

namespace {

// A sound can overlap itself at most this often: sources are a shared, limited resource.
constexpr int kMaxPlays = 16;
// The playback rates a sound card mixer takes, and the fastest OpenAL Soft resamples cleanly.
constexpr int kMinFrequency = 100;
constexpr int kMaxFrequency = 200000;
constexpr float kMaxPitch = 10.0f;

// OpenAL Soft and the ALSA library under it print lines of their own when there is no sound
// card; the game says so once, in its words. A player who wants OpenAL's log sets
// ALSOFT_LOGLEVEL, which is left as it is.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietSoundLibraries() {
  ::setenv("ALSOFT_LOGLEVEL", "0", 0);
  using SetHandler = int (*)(decltype(&IgnoreAlsaError));
  // OpenAL Soft loads the same library later and finds the handler set. It stays loaded.
  void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (alsa == nullptr) return;
  auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
  if (set != nullptr) set(&IgnoreAlsaError);
}

// A source that plays `buffer` as it is, wherever the listener stands; 0 when the device has
// no more.
ALuint NewSource(ALuint buffer) {
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) return 0;
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  return source;
}

}  // namespace

SoundSystem::SoundSystem() {
  QuietSoundLibraries();
  ALCdevice* device = alcOpenDevice(nullptr);
  if (device == nullptr) {
    std::fprintf(stderr, "tesvari: no sound device found; the game runs silent\n");
    return;
  }
  ownsDevice_ = true;
  OpenOn(device, nullptr);
}

SoundSystem::SoundSystem(ALCdevice* device, const ALCint* contextAttributes) {
  if (device != nullptr) OpenOn(device, contextAttributes);
}

void SoundSystem::OpenOn(ALCdevice* device, const ALCint* contextAttributes) {
  device_ = device;
  context_ = alcCreateContext(device, contextAttributes);
  if (context_ == nullptr || alcMakeContextCurrent(context_) != ALC_TRUE) {
    if (context_ != nullptr) alcDestroyContext(context_);
    context_ = nullptr;
    if (ownsDevice_) alcCloseDevice(device_);
    device_ = nullptr;
    ownsDevice_ = false;
    return;
  }
  if (alIsExtensionPresent("AL_SOFT_source_latency")) {
    getSourcei64v_ =
        reinterpret_cast<LPALGETSOURCEI64VSOFT>(alGetProcAddress("alGetSourcei64vSOFT"));
  }
}

SoundSystem::~SoundSystem() {
  if (Bind()) {
    for (Sound& sound : sounds_) Release(sound);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
  }
  if (ownsDevice_) alcCloseDevice(device_);
}

bool SoundSystem::Bind() const {
  if (context_ == nullptr) return false;
  if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
  return true;
}

const SoundSystem::Sound* SoundSystem::Find(int sound) const {
  if (sound < 0 || sound >= static_cast<int>(sounds_.size())) return nullptr;
  return &sounds_[sound];
}

SoundSystem::Sound* SoundSystem::Find(int sound) {
  return const_cast<Sound*>(static_cast<const SoundSystem*>(this)->Find(sound));
}

void SoundSystem::Release(Sound& sound) {
  if (!sound.sources.empty()) {
    alDeleteSources(static_cast<ALsizei>(sound.sources.size()), sound.sources.data());
  }
  if (sound.fadeSource != 0) alDeleteSources(1, &sound.fadeSource);
  if (sound.buffer != 0) alDeleteBuffers(1, &sound.buffer);
  if (sound.fadeBuffer != 0) alDeleteBuffers(1, &sound.fadeBuffer);
  sound = Sound();
}

int SoundSystem::Load(const char* path, int playCount, int reuseHandle) {
  Pcm pcm;
  if (path == nullptr || !LoadWavFile(path, pcm)) return -1;

  Sound sound;
  sound.rate = pcm.rate;
  sound.frames = static_cast<int>(pcm.samples.size() / pcm.channels);
  if (Bind()) {
    alGetError();
    alGenBuffers(1, &sound.buffer);
    alBufferData(sound.buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 pcm.samples.data(), static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)),
                 pcm.rate);
    if (alGetError() != AL_NO_ERROR) {
      Release(sound);
      return -1;
    }
    // As many sources as asked for and the device gives; with none the sound stays silent.
    const int plays = std::clamp(playCount, 1, kMaxPlays);
    for (int i = 0; i < plays; ++i) {
      const ALuint source = NewSource(sound.buffer);
      if (source == 0) break;
      sound.sources.push_back(source);
      sound.startedAt.push_back(0);
    }
    sound.pcm = std::move(pcm.samples);
    sound.channels = pcm.channels;
  }

  if (Sound* old = Find(reuseHandle)) {
    if (Bind()) Release(*old);
    *old = std::move(sound);
    return reuseHandle;
  }
  sounds_.push_back(std::move(sound));
  return static_cast<int>(sounds_.size()) - 1;
}

void SoundSystem::Start(int handle, int playType, int fromTop) {
  Sound* sound = Find(handle);
  if (sound == nullptr || sound->sources.empty() || !Bind()) return;
  const ALint loop = playType == 3 ? AL_TRUE : AL_FALSE;

  if (fromTop == 0 && sound->resumeSource >= 0) {
    const size_t i = static_cast<size_t>(sound->resumeSource);
    sound->resumeSource = -1;
    const ALuint source = sound->sources[i];
    alSourcei(source, AL_LOOPING, loop);
    alSourcei(source, AL_SAMPLE_OFFSET, sound->resumeOffset);
    alSourcePlay(source);
    sound->startedAt[i] = ++startCounter_;
    return;
  }
  sound->resumeSource = -1;

  // A source that is not playing, else the one whose play started longest ago.
  size_t pick = 0;
  bool pickFree = false;
  for (size_t i = 0; i < sound->sources.size(); ++i) {
    ALint state = AL_STOPPED;
    alGetSourcei(sound->sources[i], AL_SOURCE_STATE, &state);
    const bool free = state != AL_PLAYING;
    if ((free && !pickFree) || (free == pickFree && sound->startedAt[i] < sound->startedAt[pick])) {
      pick = i;
      pickFree = free;
    }
  }
  const ALuint source = sound->sources[pick];
  alSourceStop(source);
  alSourcei(source, AL_LOOPING, loop);
  alSourcePlay(source);  // a stopped source plays from its beginning
  sound->startedAt[pick] = ++startCounter_;
}

void SoundSystem::Stop(int handle) {
  Sound* sound = Find(handle);
  if (sound == nullptr || !Bind()) return;
  std::vector<ALuint> playing;
  uint64_t latest = 0;
  for (size_t i = 0; i < sound->sources.size(); ++i) {
    ALint state = AL_STOPPED;
    alGetSourcei(sound->sources[i], AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) continue;
    playing.push_back(sound->sources[i]);
    // The latest play is the one a start without fromTop picks up again.
    if (sound->startedAt[i] > latest) {
      latest = sound->startedAt[i];
      sound->resumeSource = static_cast<int>(i);
    }
  }
  if (playing.empty()) return;
  // All in one call, so that every play (and a fade-out still sounding) leaves off at the same
  // point of the mix, where the new fade-out takes over.
  std::vector<ALuint> paused = playing;
  ALint fadeState = AL_STOPPED;
  if (sound->fadeSource != 0) alGetSourcei(sound->fadeSource, AL_SOURCE_STATE, &fadeState);
  if (fadeState == AL_PLAYING) paused.push_back(sound->fadeSource);
  alSourcePausev(static_cast<ALsizei>(paused.size()), paused.data());
  alGetSourcei(sound->sources[static_cast<size_t>(sound->resumeSource)], AL_SAMPLE_OFFSET,
               &sound->resumeOffset);
  FadeOut(*sound, playing);
  // Stopped, not paused: the next start plays from the top.
  alSourceStopv(static_cast<ALsizei>(playing.size()), playing.data());
}

double SoundSystem::PlayPosition(ALuint source) const {
  if (getSourcei64v_ != nullptr) {
    ALint64SOFT offsetAndLatency[2] = {0, 0};  // the offset in 32.32 fixed point
    getSourcei64v_(source, AL_SAMPLE_OFFSET_LATENCY_SOFT, offsetAndLatency);
    return static_cast<double>(offsetAndLatency[0]) / 4294967296.0;
  }
  ALint offset = 0;
  alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
  return offset;
}

void SoundSystem::FadeOut(Sound& sound, const std::vector<ALuint>& paused) {
  if (sound.pcm.empty()) return;
  if (sound.fadeBuffer == 0) {
    alGetError();
    alGenBuffers(1, &sound.fadeBuffer);
    if (alGetError() != AL_NO_ERROR) sound.fadeBuffer = 0;
  }
  if (sound.fadeSource == 0 && sound.fadeBuffer != 0) sound.fadeSource = NewSource(0);
  if (sound.fadeSource == 0) return;  // none left on the device: the plays are cut as they are
  std::vector<StoppedPlay> plays;
  for (ALuint source : paused) {
    ALint state = AL_STOPPED, looping = AL_FALSE;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PAUSED) continue;  // it came to its end before the pause
    alGetSourcei(source, AL_LOOPING, &looping);
    plays.push_back({PlayPosition(source), looping == AL_TRUE});
  }
  // What the last fade-out had still to play goes on under the new one.
  std::vector<int16_t> rest;
  ALint fadeState = AL_STOPPED, fadeAt = 0;
  alGetSourcei(sound.fadeSource, AL_SOURCE_STATE, &fadeState);
  if (fadeState == AL_PAUSED) {
    alGetSourcei(sound.fadeSource, AL_SAMPLE_OFFSET, &fadeAt);
    const size_t from = static_cast<size_t>(fadeAt) * static_cast<size_t>(sound.channels);
    if (from < sound.fade.size())
      rest.assign(sound.fade.begin() + static_cast<long>(from), sound.fade.end());
  }
  // Five milliseconds of what is heard, at the pitch it plays at.
  const int length = static_cast<int>(std::ceil(kFadeOutSeconds * sound.rate * sound.pitch));
  sound.fade = FadeOutSamples(sound.pcm, sound.channels, plays, length, rest);

  alSourceStop(sound.fadeSource);
  alSourcei(sound.fadeSource, AL_BUFFER, 0);  // a buffer is refilled only when no source holds it
  alBufferData(sound.fadeBuffer, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
               sound.fade.data(), static_cast<ALsizei>(sound.fade.size() * sizeof(int16_t)),
               sound.rate);
  alSourcei(sound.fadeSource, AL_BUFFER, static_cast<ALint>(sound.fadeBuffer));
  alSourcef(sound.fadeSource, AL_GAIN, sound.gain);
  alSourcef(sound.fadeSource, AL_PITCH, sound.pitch);
  alSourcePlay(sound.fadeSource);
}

void SoundSystem::SetVolume(int volume, int handle) {
  Sound* sound = Find(handle);
  if (sound == nullptr) return;
  // Full volume is the ceiling, so several loud sounds together do not clip.
  sound->gain = static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f;
  if (!Bind()) return;
  for (ALuint source : sound->sources) alSourcef(source, AL_GAIN, sound->gain);
}

int SoundSystem::Frequency(int handle) const {
  const Sound* sound = Find(handle);
  return sound != nullptr && sound->rate > 0 ? sound->rate : -1;
}

void SoundSystem::SetFrequency(int frequency, int handle) {
  Sound* sound = Find(handle);
  if (sound == nullptr || sound->rate <= 0) return;
  const int hz = std::clamp(frequency, kMinFrequency, kMaxFrequency);
  sound->pitch = std::min(static_cast<float>(hz) / static_cast<float>(sound->rate), kMaxPitch);
  if (!Bind()) return;
  for (ALuint source : sound->sources) alSourcef(source, AL_PITCH, sound->pitch);
}

int SoundSystem::Frames(int handle) const {
  const Sound* sound = Find(handle);
  return sound != nullptr ? sound->frames : 0;
}

int SoundSystem::PlayingCount(int handle) const {
  const Sound* sound = Find(handle);
  if (sound == nullptr || !Bind()) return 0;
  int playing = 0;
  for (ALuint source : sound->sources) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) ++playing;
  }
  return playing;
}
