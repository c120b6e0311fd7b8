#include "engine/backend/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "engine/Log.h"
#include "engine/backend/headless/HeadlessBackend.h"

namespace eng::sdl {

namespace {
int MixVolume(float volume) { return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }
}  // namespace

SdlAudio::SdlAudio(std::string assetDir) : assetDir_(std::move(assetDir)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info(std::string("[audio] no audio device (") + SDL_GetError() + "); running silently");
    return;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) {
    Log::Info(std::string("[audio] no audio device (") + Mix_GetError() + "); running silently");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Uint16 format = 0;
  Mix_QuerySpec(&frequency_, &format, &channelsPerFrame_);
  bytesPerSample_ = SDL_AUDIO_BITSIZE(format) / 8;
  open_ = true;
  channelVoice_.assign(static_cast<size_t>(Mix_AllocateChannels(INITIAL_CHANNELS)), 0);
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  // Clips the game still holds free their chunks later; Mix_FreeChunk is safe after closing.
  clips_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<AudioClip> SdlAudio::LoadClip(const std::string& path) {
  if (auto it = clips_.find(path); it != clips_.end()) return it->second;
  if (path.empty() || assetDir_.empty()) return nullptr;
  const std::string file = assetDir_ + "/" + path + ".wav";
  auto clip = std::make_shared<AudioClip>();
  clip->path = path;
  if (open_) {
    // The stream is closed here, not by the mixer: some of its error paths forget to.
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!chunk) {
      Log::Error("[audio] cannot load clip '" + path + "' from " + file + ": " + Mix_GetError());
      return nullptr;
    }
    const int frameBytes = frequency_ * channelsPerFrame_ * bytesPerSample_;
    clip->length = frameBytes > 0 ? static_cast<float>(chunk->alen) / static_cast<float>(frameBytes) : 0;
    clip->data = std::shared_ptr<Mix_Chunk>(chunk, Mix_FreeChunk);
  } else {
    float length = WavLength(file);
    if (length < 0) {
      Log::Error("[audio] cannot load clip '" + path + "' from " + file + ": missing or not a WAV");
      return nullptr;
    }
    clip->length = length;
  }
  clips_[path] = clip;
  return clip;
}

int SdlAudio::NextVoice() {
  lastVoice_ = lastVoice_ == INT_MAX ? 1 : lastVoice_ + 1;
  return lastVoice_;
}

int SdlAudio::ChannelOf(int voice) const {
  if (voice <= 0) return -1;
  auto it = std::find(channelVoice_.begin(), channelVoice_.end(), voice);
  return it == channelVoice_.end() ? -1 : static_cast<int>(it - channelVoice_.begin());
}

int SdlAudio::Play(const AudioClip& clip, float volume, bool loop) {
  if (!open_) {
    int voice = NextVoice();
    uint64_t now = SDL_GetTicks64();
    silent_[voice] = {now + static_cast<uint64_t>(clip.length * 1000.0f), loop};
    // Keep the record bounded: finished one-shot plays are forgotten.
    std::erase_if(silent_, [now](const auto& kv) { return !kv.second.loop && kv.second.endsAt < now; });
    return voice;
  }
  auto* chunk = static_cast<Mix_Chunk*>(clip.data.get());
  if (!chunk) {
    Log::Error("[audio] clip '" + clip.path + "' has no sound data");
    return 0;
  }
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0 && static_cast<int>(channelVoice_.size()) < MAX_CHANNELS) {
    int grown = Mix_AllocateChannels(std::min(MAX_CHANNELS, static_cast<int>(channelVoice_.size()) * 2));
    channelVoice_.resize(static_cast<size_t>(grown), 0);
    channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  }
  if (channel < 0) {
    Log::Error("[audio] cannot play '" + clip.path + "': " + Mix_GetError());
    return 0;
  }
  if (static_cast<size_t>(channel) >= channelVoice_.size()) channelVoice_.resize(static_cast<size_t>(channel) + 1, 0);
  Mix_Volume(channel, MixVolume(volume));
  int voice = NextVoice();
  channelVoice_[static_cast<size_t>(channel)] = voice;
  return voice;
}

void SdlAudio::SetVolume(int voice, float volume) {
  if (int ch = ChannelOf(voice); ch >= 0) Mix_Volume(ch, MixVolume(volume));
}

void SdlAudio::Stop(int voice) {
  if (!open_) {
    silent_.erase(voice);
    return;
  }
  if (int ch = ChannelOf(voice); ch >= 0) {
    Mix_HaltChannel(ch);
    channelVoice_[static_cast<size_t>(ch)] = 0;
  }
}

bool SdlAudio::IsPlaying(int voice) {
  if (!open_) {
    auto it = silent_.find(voice);
    return it != silent_.end() && (it->second.loop || SDL_GetTicks64() < it->second.endsAt);
  }
  int ch = ChannelOf(voice);
  return ch >= 0 && Mix_Playing(ch) != 0;
}

}  // namespace eng::sdl
