/*
 * Resolves the SDL2_mixer entry points at run time and publishes them as one table of function
 * pointers. The first LoadMixer call does the work under a mutex and later calls repeat its
 * outcome, good or bad, while Mixer reads the published pointer without the lock.
 */
#include "engine/backend/sdl/MixerApi.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace eng::sdl {
namespace {
MixerApi g_api;
std::atomic<const MixerApi*> g_loaded{nullptr};
std::mutex g_mutex;
std::string g_error;
bool g_tried = false;

template <class Fn>
bool Bind(void* lib, const char* name, Fn& fn, std::string& error) {
  fn = reinterpret_cast<Fn>(dlsym(lib, name));
  // The && chain in LoadMixer stops at the first missing symbol, so that name is the one reported.
  if (!fn && error.empty()) error = std::string("SDL2_mixer has no ") + name;
  return fn != nullptr;
}
}  // namespace

const MixerApi* LoadMixer(std::string* error) {
  std::lock_guard lock(g_mutex);
  if (!g_tried) {
    g_tried = true;
    void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      g_error = std::string("cannot load SDL2_mixer: ") + (why ? why : "unknown reason");
    } else {
      MixerApi api;
      bool ok = Bind(lib, "Mix_OpenAudio", api.OpenAudio, g_error) &&
                Bind(lib, "Mix_CloseAudio", api.CloseAudio, g_error) &&
                Bind(lib, "Mix_QuerySpec", api.QuerySpec, g_error) &&
                Bind(lib, "Mix_AllocateChannels", api.AllocateChannels, g_error) &&
                Bind(lib, "Mix_LoadWAV_RW", api.LoadWAV_RW, g_error) &&
                Bind(lib, "Mix_FreeChunk", api.FreeChunk, g_error) &&
                Bind(lib, "Mix_PlayChannelTimed", api.PlayChannelTimed, g_error) &&
                Bind(lib, "Mix_Volume", api.Volume, g_error) &&
                Bind(lib, "Mix_HaltChannel", api.HaltChannel, g_error) &&
                Bind(lib, "Mix_Playing", api.Playing, g_error);
      if (ok) {
        // The table is filled before its address is stored, so a thread that sees the pointer also
        // sees all ten functions.
        g_api = api;
        g_loaded.store(&g_api);
      }
    }
  }
  if (error) *error = g_error;
  return g_loaded.load();
}

const MixerApi* Mixer() { return g_loaded.load(); }

}  // namespace eng::sdl
