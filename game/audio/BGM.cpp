#include "game/audio/BGM.h"

void BGM::Awake() {
  eng::Object& self = GetObject();
  // Marked before a duplicate is destroyed: destroying detaches the object at once, and it must
  // not be moved anywhere afterwards.
  self.DontDestroyOnLoad();
  if (_instance) {
    self.Destroy();
    return;
  }
  _instance = &self;
}

void BGM::Reset() { _instance.Reset(); }
