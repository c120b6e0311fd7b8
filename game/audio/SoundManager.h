#pragma once
// The sound service: one-shot sound effects and the background music, honouring the saved switches
// KEY_BG_MUSIC and KEY_SOUND_EFFECT (1: on; any other value: off). One per process, owned by Game.
// Main thread only.
//
// Music plays through the audio source of the shown object "BGM" from the home screen's layout;
// the BGM component keeps exactly one such object alive across screen loads.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Audio.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "game/audio/SoundType.h"

class SoundManager {
 public:
  // Loads the five clips (a missing one leaves its slot empty), starts the music, reads both
  // switches, then marks the sound set-up done in Game. The home screen runs it once per process.
  void Init();

  // One-shot effect from a slot at the effects volume; nullptr when effects are off or the slot
  // holds no clip. Each call plays on its own object, so quick taps overlap.
  eng::AudioSource* PlayAudioClip(SoundType sound_type);
  // The same, with the slot given by number (0 to 4).
  eng::AudioSource* PlayAudioClip(int32_t index);
  // The same, with a clip loaded from `path` on every call (no caching).
  eng::AudioSource* PlayAudioClip(const std::string& path);
  // The one-shot player: a new object "EffectAudio" that survives screen loads, at `position`,
  // playing `clip` at `volume`, destroyed after the clip's length. Creates nothing and returns
  // nullptr when `volume` <= 0 or there is no clip.
  static eng::AudioSource* PlayAudioClip(const std::shared_ptr<eng::AudioClip>& clip,
                                         eng::Vec3 position, float volume);

  // Flips the music switch; only the music's volume changes, it never stops or restarts.
  void SetBGMusic();
  // Flips the effects switch.
  void SetSoundEffect();

  // Empties the class-wide clip slots (Game::Reset, at the process's clean-up): the backend that
  // owns the clips goes after it, and a test process runs several Worlds.
  static void ResetClips();

  // The object named "BGM" that plays the music; set by Init.
  eng::Handle<eng::Object> _BGM;

  // Clips by slot; filled by Init.
  inline static std::array<std::shared_ptr<eng::AudioClip>, SOUND_TYPE_COUNT> _AudioClip{};

 private:
  std::shared_ptr<eng::AudioClip> GetSound(SoundType sound_type) const;
  std::shared_ptr<eng::AudioClip> GetSound(int32_t index) const;
  void InitBGMusic();
  void InitSoundEffect();
  eng::AudioSource* MusicSource() const;
  // Where effects play: the main camera's position, the canvas origin.
  static eng::Vec3 ListenerPosition() { return {0, 0, 0}; }

  float _BGVolume = 0.1f;
  float _SoundEffect = 1.0f;
};
