#pragma once
// Audio: clips loaded by resource path (length known) and audio sources that play them.
#include <memory>
#include <string>

#include "engine/Object.h"

namespace eng {

struct AudioClip {
  std::string path;
  float length = 0;  // seconds
  std::shared_ptr<void> data;  // the backend's decoded sound
};

// The backend's mixer. Voices are small integers; 0 is never a voice.
class IAudio {
 public:
  virtual ~IAudio() = default;
  // Loads the clip at a resource path ("Sounds/click4"); nullptr when missing or not a sound.
  virtual std::shared_ptr<AudioClip> LoadClip(const std::string& path) = 0;
  virtual int Play(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void SetVolume(int voice, float volume) = 0;
  virtual void Stop(int voice) = 0;
  virtual bool IsPlaying(int voice) = 0;
};

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;

  float Volume() const { return volume_; }
  void SetVolume(float volume);
  void Play();
  void Stop();
  bool IsPlaying() const;
  void OnDestroy() override;

 private:
  float volume_ = 1;
  int voice_ = 0;
};

}  // namespace eng
