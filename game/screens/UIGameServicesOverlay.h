#pragma once
// The desktop game services' screens (achievements, leaderboards): a panel that lists what the
// client handed over, one row per entry with a check or cross, closed like every other panel.
#include "clients/gameservices/GameServices.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ui.h"

class UIGameServicesOverlay : public eng::Component {
 public:
  // Main thread: opens the panel "GameServicesOverlay" with `screen`, replacing one already open.
  static eng::Object* Show(const gs::Screen& screen);

  void Update() override;
  void OnClickCloseMenu();
  void Fill(const gs::Screen& screen);

  eng::Handle<eng::Label> _TxtTitle;
  eng::Handle<eng::Label> _TxtNote;
  eng::Handle<eng::Object> _Rows;
  eng::Handle<eng::Animator> _Anim;

  inline static const std::string PREFAB_PATH = "Prefabs/GameServicesOverlay";
  inline static const std::string PREFAB_NAME = "GameServicesOverlay";
};
