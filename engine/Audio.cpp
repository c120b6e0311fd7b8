#include "engine/Audio.h"

#include "engine/World.h"

namespace eng {

void AudioSource::SetVolume(float volume) {
  volume_ = volume;
  if (voice_) GetWorld().Audio().SetVolume(voice_, volume);
}

void AudioSource::Play() {
  if (voice_) GetWorld().Audio().Stop(voice_);
  voice_ = 0;
  if (!clip) return;
  voice_ = GetWorld().Audio().Play(*clip, volume_, loop);
}

void AudioSource::Stop() {
  if (voice_) GetWorld().Audio().Stop(voice_);
  voice_ = 0;
}

bool AudioSource::IsPlaying() const { return voice_ && GetWorld().Audio().IsPlaying(voice_); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace eng
