// real_kit_sound.cpp -- the kit's sound operations, routed to the sound system.
#include "files/game_folder.h"
#include "platform/out_of_memory.h"
#include "platform/readers/load_report.h"
#include "platform/real_kit.h"
#include "platform/sound/sound.h"

// The default audio device; without one (or with DisableSound) every sound stays silent.
void RealKit::StartSoundPart() { sound_ = std::make_unique<SoundSystem>(); }
void RealKit::StopSoundPart() { sound_.reset(); }

int RealKit::LoadSound(const char* path, int bufferCount, int reuseHandle) {
  // With sound disabled the files are still read, so handles and rates are the game's own.
  if (!sound_ && soundDisabled_) sound_ = std::make_unique<SoundSystem>(nullptr, nullptr);
  if (path == nullptr || !sound_) return -1;
  const std::string file = ResolveDataPath(path);
  const DoingNow doing("loading ", file.empty() ? path : file.c_str());
  const int sound = sound_->Load(file.c_str(), bufferCount, reuseHandle);
  return ReportFailedLoad(sound, file.empty() ? path : file, "WAV sound");
}

void RealKit::StartSound(int sound, int playType, int fromTop) {
  if (sound_) sound_->Start(sound, playType, fromTop);
}

void RealKit::StopSound(int sound) {
  if (sound_) sound_->Stop(sound);
}

void RealKit::SetSoundVolume(int volume, int sound) {
  if (sound_) sound_->SetVolume(volume, sound);
}

int RealKit::GetSoundFrequency(int sound) { return sound_ ? sound_->Frequency(sound) : -1; }

void RealKit::SetSoundFrequency(int frequency, int sound) {
  if (sound_) sound_->SetFrequency(frequency, sound);
}
