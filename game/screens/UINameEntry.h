#pragma once
// The player-name entry opened from the settings panel's "Player name" row: a one-line field
// with the backend's text input (the system's input method on the desktop), a save and a cancel
// button. Save takes a usable name (PlayerName::Change: saved in the settings file, and the game
// services sign in with it at once) and closes; a name that is not usable says so and stays.
// Return saves and Escape cancels while typing. Closes like every panel.
#include <string>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ui.h"

class UINameEntry : public eng::Component {
 public:
  void Start() override;
  void Update() override;

  void OnClickSave();
  void OnClickCloseMenu();
  // Pressing the field gives it the focus again.
  void OnClickField();

  eng::Handle<eng::Label> _TxtTitle;
  eng::Handle<eng::Label> _TxtHint;
  eng::Handle<eng::Label> _TxtError;
  eng::Handle<eng::Label> _TxtSave;
  eng::Handle<eng::Label> _TxtCancel;
  eng::Handle<eng::TextField> _Field;
  eng::Handle<eng::Animator> _Anim;

  inline static const std::string PREFAB_PATH = "Prefabs/UINameEntry";
  inline static const std::string PREFAB_NAME = "UINameEntry";

 private:
  bool _Closing = false;
};
