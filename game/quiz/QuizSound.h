#pragma once
// The quiz screen's effects go through the one sound service; every press plays CLICK first.
#include "game/audio/SoundType.h"
#include "game/state/Game.h"

inline void PlayQuizSound(SoundType sound) {
  Game::instance()->GetSoundManager()->PlayAudioClip(sound);
}
