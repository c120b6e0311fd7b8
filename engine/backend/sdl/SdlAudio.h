#pragma once
// The desktop mixer on SDL2_mixer: clips are "<assets>/<path>.wav" decoded to Mix_Chunk and
// cached; each play takes a channel of its own (the channel count grows when all are busy).
// A voice id names one play: a stale id never reaches a channel reused by a later play. Without
// an audio device it logs once and keeps time silently, so IsPlaying still ends with the clip.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"

namespace eng::sdl {

class SdlAudio : public IAudio {
 public:
  explicit SdlAudio(std::string assetDir);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  std::shared_ptr<AudioClip> LoadClip(const std::string& path) override;
  int Play(const AudioClip& clip, float volume, bool loop) override;
  void SetVolume(int voice, float volume) override;
  void Stop(int voice) override;
  bool IsPlaying(int voice) override;

  bool HasDevice() const { return open_; }
  int Channels() const { return static_cast<int>(channelVoice_.size()); }

  static constexpr int INITIAL_CHANNELS = 32;
  static constexpr int MAX_CHANNELS = 512;

 private:
  struct Silent {  // a play kept by the clock when there is no device
    uint64_t endsAt;
    bool loop;
  };
  int NextVoice();
  int ChannelOf(int voice) const;

  std::string assetDir_;
  bool open_ = false;
  int frequency_ = 0, channelsPerFrame_ = 0, bytesPerSample_ = 0;
  std::map<std::string, std::shared_ptr<AudioClip>> clips_;
  std::vector<int> channelVoice_;  // channel -> the voice that last played on it
  std::map<int, Silent> silent_;
  int lastVoice_ = 0;
};

}  // namespace eng::sdl
