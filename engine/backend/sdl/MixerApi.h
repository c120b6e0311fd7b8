#pragma once
// SDL2_mixer, loaded when sound is first opened rather than at start-up. Its decoder libraries
// (some thirty: fluidsynth, FLAC, mpg123, opus, ...) cost start-up time and memory, and a
// machine without a sound device never needs them. The library stays loaded for the process.
#include <SDL_mixer.h>

#include <string>

namespace eng::sdl {

struct MixerApi {
  decltype(&Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&Mix_QuerySpec) QuerySpec = nullptr;
  decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
  decltype(&Mix_Volume) Volume = nullptr;
  decltype(&Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&Mix_Playing) Playing = nullptr;
};

// Loads the library once (any thread); nullptr, with the reason in `error`, when it or one of
// its functions is missing.
const MixerApi* LoadMixer(std::string* error);
// The loaded API, or nullptr before a successful LoadMixer.
const MixerApi* Mixer();

}  // namespace eng::sdl
