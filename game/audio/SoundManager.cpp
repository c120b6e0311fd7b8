#include "game/audio/SoundManager.h"

#include <cassert>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

namespace {
constexpr int32_t SWITCH_ON = 1;
constexpr int32_t SWITCH_OFF = 0;
const char* const BGM_OBJECT_NAME = "BGM";
const char* const EFFECT_OBJECT_NAME = "EffectAudio";
}  // namespace

void SoundManager::Init() {
  eng::IAudio& audio = eng::World::Current().Audio();
  for (int slot = 0; slot < SOUND_TYPE_COUNT; ++slot) {
    _AudioClip[slot] = audio.LoadClip(SOUND_TYPE_PATHS[slot]);
  }
  InitBGMusic();
  InitSoundEffect();
  Game::instance()->SetIsSoundInit(true);
}

eng::AudioSource* SoundManager::MusicSource() const {
  eng::Object* bgm = _BGM.Get();
  return bgm ? bgm->GetComponent<eng::AudioSource>() : nullptr;
}

void SoundManager::InitBGMusic() {
  eng::World& world = eng::World::Current();
  // The switch is settled first, so a missing music object still leaves a first run's default
  // stored. Any stored value other than 1 means off and is kept as it is.
  eng::IPrefs& prefs = world.Prefs();
  float volume = _BGVolume;
  if (prefs.HasKey(Const::KEY_BG_MUSIC)) {
    if (prefs.GetInt(Const::KEY_BG_MUSIC) != SWITCH_ON) volume = 0.0f;
  } else {
    prefs.SetInt(Const::KEY_BG_MUSIC, SWITCH_ON);
  }

  eng::Object* bgm = world.Find(BGM_OBJECT_NAME);
  _BGM = bgm;
  if (!bgm) {
    eng::Log::Error("[audio] no shown object 'BGM' on screen '" + world.ScreenName() +
                    "'; no background music");
    return;
  }
  eng::AudioSource* source = bgm->GetComponent<eng::AudioSource>();
  if (!source) {
    eng::Log::Error("[audio] object 'BGM' on screen '" + world.ScreenName() +
                    "' has no audio source; no background music");
    return;
  }
  source->clip = GetSound(SoundType::BACKGROUND);
  source->SetVolume(volume);
  // Started also at volume 0, so turning the switch on later is heard at once (a missing clip
  // plays nothing).
  source->Play();
  bgm->DontDestroyOnLoad();
}

void SoundManager::InitSoundEffect() {
  eng::IPrefs& prefs = eng::World::Current().Prefs();
  if (!prefs.HasKey(Const::KEY_SOUND_EFFECT) ||
      prefs.GetInt(Const::KEY_SOUND_EFFECT) == SWITCH_ON) {
    prefs.SetInt(Const::KEY_SOUND_EFFECT, SWITCH_ON);
    _SoundEffect = 1.0f;
  } else {
    prefs.SetInt(Const::KEY_SOUND_EFFECT, SWITCH_OFF);
    _SoundEffect = 0.0f;
  }
}

std::shared_ptr<eng::AudioClip> SoundManager::GetSound(SoundType sound_type) const {
  return GetSound(static_cast<int32_t>(sound_type));
}

std::shared_ptr<eng::AudioClip> SoundManager::GetSound(int32_t index) const {
  bool inRange = index >= 0 && index < SOUND_TYPE_COUNT;
  assert(inRange && "SoundManager: sound slot out of range; pass a SoundType value below MAX");
  if (!inRange) {
    eng::Log::Error("[audio] no sound slot " + std::to_string(index));
    return nullptr;
  }
  return _AudioClip[index];
}

eng::AudioSource* SoundManager::PlayAudioClip(SoundType sound_type) {
  return PlayAudioClip(GetSound(sound_type), ListenerPosition(), _SoundEffect);
}

eng::AudioSource* SoundManager::PlayAudioClip(int32_t index) {
  return PlayAudioClip(GetSound(index), ListenerPosition(), _SoundEffect);
}

eng::AudioSource* SoundManager::PlayAudioClip(const std::string& path) {
  return PlayAudioClip(eng::World::Current().Audio().LoadClip(path), ListenerPosition(),
                       _SoundEffect);
}

eng::AudioSource* SoundManager::PlayAudioClip(const std::shared_ptr<eng::AudioClip>& clip,
                                              eng::Vec3 position, float volume) {
  // Without a clip there is no length to time the object's removal by, so nothing is created.
  if (volume <= 0 || !clip) return nullptr;
  eng::World& world = eng::World::Current();
  eng::Object* object = world.Create(EFFECT_OBJECT_NAME);
  object->DontDestroyOnLoad();
  object->SetWorldPosition(position);
  eng::AudioSource* source = object->AddComponent<eng::AudioSource>();
  source->clip = clip;
  source->SetVolume(volume);
  source->Play();
  world.DestroyAfter(object, clip->length);
  return source;
}

void SoundManager::SetBGMusic() {
  eng::IPrefs& prefs = eng::World::Current().Prefs();
  bool turnOff = prefs.GetInt(Const::KEY_BG_MUSIC) == SWITCH_ON;
  prefs.SetInt(Const::KEY_BG_MUSIC, turnOff ? SWITCH_OFF : SWITCH_ON);
  // Without a music object (already logged by Init) only the switch changes.
  if (eng::AudioSource* source = MusicSource()) source->SetVolume(turnOff ? 0.0f : _BGVolume);
}

void SoundManager::SetSoundEffect() {
  eng::IPrefs& prefs = eng::World::Current().Prefs();
  bool turnOff = prefs.GetInt(Const::KEY_SOUND_EFFECT) == SWITCH_ON;
  prefs.SetInt(Const::KEY_SOUND_EFFECT, turnOff ? SWITCH_OFF : SWITCH_ON);
  _SoundEffect = turnOff ? 0.0f : 1.0f;
}

void SoundManager::ResetClips() {
  for (auto& clip : _AudioClip) clip.reset();
}
