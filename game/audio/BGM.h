#pragma once
// The component on the music object "BGM": keeps exactly one music object alive across screen
// loads. A later copy (each return to the home screen builds one) destroys itself, so the music
// plays on without a break.
#include "engine/Object.h"

class BGM : public eng::Component {
 public:
  void Awake() override;

  // Forgets the surviving music object (Game::Reset, at the process's clean-up).
  static void Reset();

 private:
  inline static eng::Handle<eng::Object> _instance;
};
