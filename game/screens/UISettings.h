#pragma once
// The settings panel's controller: the language button (its caption names the current language),
// the music and sound switches with their check or cross icons, the credits button and the close
// button. Reads the preference store at its start and after each of its own presses.
#include <string>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ui.h"

class UISettings : public eng::Component {
 public:
  void Start() override;
  void Update() override;

  void OnClickLanguage();
  void OnClickMusic();
  void OnClickSound();
  // One click: closes this panel and opens the credits panel in the same frame.
  void OnClickCredits();
  void OnClickCloseMenu();
  // Opens the player-name entry over this panel.
  void OnClickPlayerName();

  eng::Handle<eng::Label> _TxtTitle;
  eng::Handle<eng::Label> _TxtLanguage;
  eng::Handle<eng::Label> _TxtCredits;
  std::string _SpriteCheck = "UI/check";
  std::string _SpriteCross = "UI/cross";
  eng::Handle<eng::Image> _ImgMusic;
  eng::Handle<eng::Image> _ImgSound;
  eng::Handle<eng::Animator> _Anim;
  // The player-name row: its caption and the name in force (or how to set one).
  eng::Handle<eng::Label> _TxtPlayerNameLabel;
  eng::Handle<eng::Label> _TxtPlayerName;

 private:
  void SetLanguage();
  void SetImgBtnBGMusic();
  void SetImageBtnSound();
  void SetPlayerName();
  std::string _ShownName;  // what the row shows, to refresh it only when the name changed
  // The icon and tint of one switch; a picture that is not installed is left out quietly.
  static void SetIcon(eng::Image* image, const std::string& sprite, const std::string& hex);

  std::string _ColorGreen = "#2ECC71FF";
  std::string _ColorRed = "#FF1E33FF";
};
