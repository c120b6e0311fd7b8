#pragma once
// The settings panel's controller: the language button (its caption names the current language;
// it opens the list of languages, each named in itself), the music and sound switches with their
// check or cross icons, the credits button and the close button. Reads the preference store at its
// start and after each of its own presses.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ui.h"

class UISettings : public eng::Component {
 public:
  void Start() override;
  void Update() override;

  // Opens the language list over the panel, the saved language marked.
  void OnClickLanguage();
  // A row of the language list: stores that language's KEY_LANGUAGE value, closes the list and
  // applies this panel's labels again (labels elsewhere follow when their screen starts).
  void OnClickLanguageChoice(int32_t value);
  // Closes the language list with no change (its backdrop, or Escape while it is open).
  void OnClickCloseLanguageList();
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
  // The language list (hidden until the language button opens it) and its rows, one per
  // language in Locale::Languages() order: the value it stores, and the face, caption and check
  // mark that show which one is saved.
  struct LanguageRow {
    int32_t value = 0;
    eng::Handle<eng::Image> face;
    eng::Handle<eng::Label> caption;
    eng::Handle<eng::Object> check;
  };
  eng::Handle<eng::Object> _LanguageList;
  std::vector<LanguageRow> _LanguageRows;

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
