// real_kit_sound.cpp -- the kit's sound operations.
#include "platform/real_kit.h"
#include "platform/sound.h"

SoundSystem::SoundSystem() = default;
SoundSystem::~SoundSystem() = default;

void RealKit::StartSoundPart() {}
void RealKit::StopSoundPart() { sound_.reset(); }

int RealKit::LoadSound(const char*, int, int) { return -1; }
void RealKit::StartSound(int, int, int) {}
void RealKit::StopSound(int) {}
void RealKit::SetSoundVolume(int, int) {}
int RealKit::GetSoundFrequency(int) { return -1; }
void RealKit::SetSoundFrequency(int, int) {}
