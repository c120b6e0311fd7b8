#pragma once
// The desktop mixer on SDL2_mixer: clips are "<assets>/<path>.wav", cached; each play takes a
// channel of its own (the channel count grows when all are busy). A voice id names one play: a
// stale id never reaches a channel reused by a later play.
//
// The device opens on a worker thread, so a slow or absent sound system never delays the first
// frame. Until it is open, clips are only measured (length read from the WAV header) and
// plays are held as pending voices: they start when the device is ready (one-shots only if not
// over by then). Without a device it logs once and keeps time silently, so IsPlaying still ends
// with the clip. All calls are made on the main thread. The mixer owns the opener thread: waiting
// for it (HasDevice, the destructor) takes at most OPEN_BOUND before the overrun is logged, and
// the opener is joined either way, never left running.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Thread.h"

namespace eng::sdl {

class SdlAudio : public IAudio {
 public:
  // `beforeOpen` runs on the worker before the device is opened (tests hold the opening with it).
  explicit SdlAudio(std::string assetDir, std::function<void()> beforeOpen = nullptr);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  std::shared_ptr<AudioClip> LoadClip(const std::string& path) override;
  int Play(const AudioClip& clip, float volume, bool loop) override;
  void SetVolume(int voice, float volume) override;
  void Stop(int voice) override;
  bool IsPlaying(int voice) override;

  // Waits for the opening to finish; true when a device is open.
  bool HasDevice();
  bool Opening() const { return opener_.Joinable() && !opened_.load(); }
  int Channels() const { return static_cast<int>(channelVoice_.size()); }

  static constexpr int INITIAL_CHANNELS = 32;
  static constexpr int MAX_CHANNELS = 512;
  static constexpr std::chrono::milliseconds OPEN_BOUND{3000};

 private:
  struct Timed {  // a play kept by the clock: pending on the device, or silent without one
    std::shared_ptr<void> data;
    float volume;
    uint64_t startedAt, endsAt;
    bool loop;
  };
  enum class State { Opening, Open, Silent };
  void Settle(bool wait);
  int NextVoice();
  int ChannelOf(int voice) const;
  int StartOnChannel(const std::string& path, void* data, float volume, bool loop);

  std::string assetDir_;
  State state_ = State::Opening;
  eng::OwnedThread opener_;
  std::atomic<bool> opened_{false};
  bool openOk_ = false;  // written by the worker before opened_
  std::string openError_;
  int frequency_ = 0, channelsPerFrame_ = 0, bytesPerSample_ = 0;
  std::map<std::string, std::shared_ptr<AudioClip>> clips_;
  std::vector<int> channelVoice_;  // channel -> the voice that last played on it
  std::map<int, Timed> timed_;     // pending or silent voices
  int lastVoice_ = 0;
};

}  // namespace eng::sdl
