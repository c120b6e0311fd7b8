#pragma once
// A short message that fades in over the screen, stays a moment and fades away by itself
// ("Copied", "5 more coins needed"). Presses pass through it. One at a time: a new toast
// replaces the one showing. Main thread only.
#include <string>

#include "engine/Object.h"
#include "engine/Ui.h"

class UIToast : public eng::Component {
 public:
  inline static const std::string PREFAB_PATH = "Prefabs/Toast";
  inline static const std::string NAME = "Toast";
  static constexpr float FADE_IN = 0.15f, STAY = 1.4f, FADE_OUT = 0.35f;

  // Shows `text` in a new toast (replacing a showing one); nullptr when the template is missing.
  static UIToast* Show(const std::string& text);

  void Start() override;

  eng::Handle<eng::Label> _TxtToast;
};
