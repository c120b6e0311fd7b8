/*
 * Plays WAV clips through SDL2_mixer, whose device is opened on a worker thread. The worker leaves
 * its result in openOk_ and openError_ and then sets opened_; LoadClip, Play and the voice calls
 * run Settle first, which stops the worker and moves the state to Open or Silent. Until then, and
 * for good without a device, plays live in timed_ and end by the clock. With a device each play
 * gets a mixer channel, and channelVoice_ ties that channel to its voice id.
 */
#include "engine/backend/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <climits>

#include "engine/Log.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/MixerApi.h"

namespace eng::sdl {

namespace {

// Rounds to the nearest mixer step: with MIX_MAX_VOLUME at 128, 0.3 gives 38.4 + 0.5, cut to 38.
int MixVolume(float volume) {
  return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

// A clip's sound: its file until the device is open, then the decoded chunk.
struct ClipData {
  std::string file;
  Mix_Chunk* chunk = nullptr;
  bool failed = false;
  std::string error;
  ~ClipData() {
    // Mixer() cannot be null here: a chunk exists only after Decode found the table, and the table
    // is never unpublished.
    if (chunk) sdl::Mixer()->FreeChunk(chunk);  // safe also after the device closed
  }
  // Decodes for the open device; false when the mixer cannot read it (the reason is kept).
  bool Decode() {
    if (chunk) return true;
    // A failure is remembered, so a bad file is not read again at each play.
    if (failed) return false;
    // The stream is closed here, not by the mixer: some of its error paths forget to.
    const sdl::MixerApi* mix = sdl::Mixer();
    if (!mix) {
      failed = true;
      error = "no mixer";
      return false;
    }
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    chunk = rw ? mix->LoadWAV_RW(rw, 0) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!chunk) {
      failed = true;
      error = SDL_GetError();
    }
    return chunk != nullptr;
  }
};

// True when a playback device opens; the reason in `error` otherwise. The device is closed again:
// the mixer opens its own.
bool ProbeDevice(std::string& error) {
  // Any change of format is allowed, so a device with another rate or channel count passes too;
  // what it settled on in `have` is not used.
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 2048;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (id == 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_CloseAudioDevice(id);
  return true;
}

}  // namespace

SdlAudio::SdlAudio(std::string assetDir, std::function<void()> beforeOpen)
    : assetDir_(std::move(assetDir)) {
  // The worker writes to members through this, so the destructor settles the opening before
  // anything is torn down.
  opener_.Start("audio opener", [this, beforeOpen = std::move(beforeOpen)](eng::StopToken) {
    if (beforeOpen) beforeOpen();
    const sdl::MixerApi* mix = nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      openError_ = SDL_GetError();
    } else if (!ProbeDevice(openError_) || !(mix = sdl::LoadMixer(&openError_))) {
      // No device: the mixer and its decoders are never loaded.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else if (mix->OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) {
      openError_ = SDL_GetError();
      // The destructor quits the audio subsystem only in state Open, so the failing branches undo
      // the init themselves.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
      openOk_ = true;
    }
    SDL_TLSCleanup();  // SDL's per-thread error buffer of this (non-SDL) thread
    // Stored last, so a main thread that reads true also sees openOk_ and openError_.
    opened_.store(true);
  });
}

SdlAudio::~SdlAudio() {
  Settle(true);
  if (state_ != State::Open) return;
  // -1 halts all channels, before the cached clips let go of their chunks.
  sdl::Mixer()->HaltChannel(-1);
  // Clips the game still holds free their chunks later; Mix_FreeChunk is safe after closing.
  clips_.clear();
  timed_.clear();
  sdl::Mixer()->CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::HasDevice() {
  Settle(true);
  return state_ == State::Open;
}

void SdlAudio::Settle(bool wait) {
  // The work below runs once, since the state then leaves Opening. Without `wait` the call also
  // returns while the worker is busy.
  if (state_ != State::Opening || (!wait && !opened_.load())) return;
  opener_.Stop(OPEN_BOUND);
  if (!openOk_) {
    Log::Info("[audio] no audio device (" + openError_ + "); running silently");
    state_ = State::Silent;
    return;
  }
  state_ = State::Open;
  Uint16 format = 0;
  sdl::Mixer()->QuerySpec(&frequency_, &format, &channelsPerFrame_);
  bytesPerSample_ = SDL_AUDIO_BITSIZE(format) / 8;
  channelVoice_.assign(static_cast<size_t>(sdl::Mixer()->AllocateChannels(INITIAL_CHANNELS)), 0);
  // Plays asked for while the device opened start now, unless a one-shot is already over.
  const uint64_t now = SDL_GetTicks64();
  // timed_ has to be empty once the device is open: IsPlaying looks there first and would judge a
  // started voice by the clock instead of its channel.
  auto pending = std::move(timed_);
  timed_.clear();
  for (auto& [voice, t] : pending) {
    if (!t.loop && now >= t.endsAt) continue;
    auto* data = static_cast<ClipData*>(t.data.get());
    if (!data->Decode()) {
      Log::Error("[audio] cannot decode " + data->file + ": " + data->error);
      continue;
    }
    int ch = StartOnChannel(data->file, data->chunk, t.volume, t.loop);
    // The voice keeps the id that Play returned, so the caller can still stop it.
    if (ch >= 0) channelVoice_[static_cast<size_t>(ch)] = voice;
  }
}

std::shared_ptr<AudioClip> SdlAudio::LoadClip(const std::string& path) {
  Settle(false);
  if (auto it = clips_.find(path); it != clips_.end()) return it->second;
  if (path.empty() || assetDir_.empty()) return nullptr;
  auto data = std::make_shared<ClipData>();
  data->file = assetDir_ + "/" + path + ".wav";
  auto clip = std::make_shared<AudioClip>();
  clip->path = path;
  if (state_ == State::Open) {
    if (!data->Decode()) {
      Log::Error("[audio] cannot load clip '" + path + "' from " + data->file + ": " + data->error);
      return nullptr;
    }
    // Despite the name this is the bytes of one second: 44100 Hz * 2 channels * 2 bytes = 176400,
    // so an 88200-byte chunk lasts 0.5 s.
    const int frameBytes = frequency_ * channelsPerFrame_ * bytesPerSample_;
    clip->length =
        frameBytes > 0 ? static_cast<float>(data->chunk->alen) / static_cast<float>(frameBytes) : 0;
  } else {
    float length = WavLength(data->file);
    if (length < 0) {
      Log::Error("[audio] cannot load clip '" + path + "' from " + data->file +
                 ": missing or not a WAV");
      return nullptr;
    }
    clip->length = length;  // decoded from the file once the device is open
  }
  clip->data = data;
  // Only loaded clips are cached; a path that failed is tried and logged again at the next call.
  clips_[path] = clip;
  return clip;
}

int SdlAudio::NextVoice() {
  // Ids wrap from INT_MAX to 1, which keeps 0 free to mean no voice.
  lastVoice_ = lastVoice_ == INT_MAX ? 1 : lastVoice_ + 1;
  return lastVoice_;
}

int SdlAudio::ChannelOf(int voice) const {
  // 0 marks a channel without a voice, so looking it up would find an idle channel.
  if (voice <= 0) return -1;
  auto it = std::find(channelVoice_.begin(), channelVoice_.end(), voice);
  return it == channelVoice_.end() ? -1 : static_cast<int>(it - channelVoice_.begin());
}

int SdlAudio::StartOnChannel(const std::string& path, void* chunkPtr, float volume, bool loop) {
  auto* chunk = static_cast<Mix_Chunk*>(chunkPtr);
  // The first -1 takes any free channel, the loop count -1 repeats without end, and the last -1
  // sets no time limit.
  int channel = sdl::Mixer()->PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
  if (channel < 0 && static_cast<int>(channelVoice_.size()) < MAX_CHANNELS) {
    // Doubles from 32 up to 512 channels; when those are all busy too, the play fails and Play
    // returns 0.
    int grown = sdl::Mixer()->AllocateChannels(
        std::min(MAX_CHANNELS, static_cast<int>(channelVoice_.size()) * 2));
    channelVoice_.resize(static_cast<size_t>(grown), 0);
    channel = sdl::Mixer()->PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
  }
  if (channel < 0) {
    Log::Error("[audio] cannot play " + path + ": " + SDL_GetError());
    return -1;
  }
  if (static_cast<size_t>(channel) >= channelVoice_.size())
    channelVoice_.resize(static_cast<size_t>(channel) + 1, 0);
  sdl::Mixer()->Volume(channel, MixVolume(volume));
  return channel;
}

int SdlAudio::Play(const AudioClip& clip, float volume, bool loop) {
  Settle(false);
  auto* data = static_cast<ClipData*>(clip.data.get());
  if (!data) {
    Log::Error("[audio] clip '" + clip.path + "' has no sound data");
    return 0;
  }
  if (state_ != State::Open) {
    int voice = NextVoice();
    const uint64_t now = SDL_GetTicks64();
    // Finished one-shots are forgotten, which keeps the record bounded.
    std::erase_if(timed_,
                  [now](const auto& kv) { return !kv.second.loop && kv.second.endsAt <= now; });
    // Times are in milliseconds: a 0.5 s clip played at 1000 ends at 1500.
    timed_[voice] = {clip.data, volume, now, now + static_cast<uint64_t>(clip.length * 1000.0f),
                     loop};
    return voice;
  }
  if (!data->Decode()) {
    Log::Error("[audio] cannot play '" + clip.path + "': " + data->error);
    return 0;
  }
  int channel = StartOnChannel(data->file, data->chunk, volume, loop);
  if (channel < 0) return 0;
  int voice = NextVoice();
  // Overwriting the entry makes the channel's earlier voice stale, since ChannelOf no longer finds
  // it.
  channelVoice_[static_cast<size_t>(channel)] = voice;
  return voice;
}

void SdlAudio::SetVolume(int voice, float volume) {
  Settle(false);
  // A voice still waiting for the device starts with the volume stored here.
  if (auto it = timed_.find(voice); it != timed_.end()) it->second.volume = volume;
  if (int ch = ChannelOf(voice); ch >= 0) sdl::Mixer()->Volume(ch, MixVolume(volume));
}

void SdlAudio::Stop(int voice) {
  Settle(false);
  timed_.erase(voice);
  if (int ch = ChannelOf(voice); ch >= 0) {
    sdl::Mixer()->HaltChannel(ch);
    // Cleared so that later calls with this id no longer reach the channel.
    channelVoice_[static_cast<size_t>(ch)] = 0;
  }
}

bool SdlAudio::IsPlaying(int voice) {
  Settle(false);
  if (auto it = timed_.find(voice); it != timed_.end())
    return it->second.loop || SDL_GetTicks64() < it->second.endsAt;
  int ch = ChannelOf(voice);
  return ch >= 0 && sdl::Mixer()->Playing(ch) != 0;
}

}  // namespace eng::sdl
