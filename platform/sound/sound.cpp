// sound.cpp -- WAV decoding with SDL and playback through OpenAL Soft sources.
#include "platform/sound/sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A sound can overlap itself at most this often: sources are a shared, limited resource.
constexpr int kMaxPlays = 16;
// The playback rates a sound card mixer takes, and the fastest OpenAL Soft resamples cleanly.
constexpr int kMinFrequency = 100;
constexpr int kMaxFrequency = 200000;
constexpr float kMaxPitch = 10.0f;

// 16-bit samples at the file's own rate, interleaved when stereo.
struct Pcm {
  std::vector<int16_t> samples;
  int channels = 0;
  int rate = 0;
};

// Reads any PCM or float WAV that SDL reads and converts it once to 16-bit, keeping the rate
// and at most two channels. False for a missing, broken or empty file.
bool DecodeWav(const char* path, Pcm& out) {
  if (path == nullptr) return false;
  SDL_RWops* file = SDL_RWFromFile(path, "rb");
  if (file == nullptr) return false;
  SDL_AudioSpec wav;
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(file, 1, &wav, &data, &length) == nullptr) return false;

  const int channels = std::min<int>(wav.channels, 2);
  bool ok = wav.freq > 0 && wav.channels > 0 && length > 0;
  SDL_AudioCVT cvt;
  if (ok) {
    ok = SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, channels,
                           wav.freq) >= 0;
  }
  std::vector<Uint8> bytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(length) * std::max(cvt.len_mult, 1));
    std::memcpy(bytes.data(), data, length);
    cvt.buf = bytes.data();
    cvt.len = static_cast<int>(length);
    ok = cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0;
  }
  SDL_FreeWAV(data);
  if (!ok) return false;

  const size_t converted = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
  const size_t frames = converted / (sizeof(int16_t) * channels);  // whole frames only
  if (frames == 0) return false;
  out.samples.resize(frames * channels);
  std::memcpy(out.samples.data(), bytes.data(), out.samples.size() * sizeof(int16_t));
  out.channels = channels;
  out.rate = wav.freq;
  return true;
}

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
  if (sound.buffer != 0) alDeleteBuffers(1, &sound.buffer);
  sound = Sound();
}

int SoundSystem::Load(const char* path, int playCount, int reuseHandle) {
  Pcm pcm;
  if (!DecodeWav(path, pcm)) return -1;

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
      ALuint source = 0;
      alGenSources(1, &source);
      if (alGetError() != AL_NO_ERROR) break;
      // Heard as it is, wherever the listener stands.
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
      alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
      alSourcei(source, AL_BUFFER, static_cast<ALint>(sound.buffer));
      sound.sources.push_back(source);
      sound.startedAt.push_back(0);
    }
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
  uint64_t latest = 0;
  for (size_t i = 0; i < sound->sources.size(); ++i) {
    ALint state = AL_STOPPED;
    alGetSourcei(sound->sources[i], AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) continue;
    // The latest play is the one a start without fromTop picks up again.
    if (sound->startedAt[i] > latest) {
      latest = sound->startedAt[i];
      sound->resumeSource = static_cast<int>(i);
      alGetSourcei(sound->sources[i], AL_SAMPLE_OFFSET, &sound->resumeOffset);
    }
    alSourceStop(sound->sources[i]);
  }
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
