#include "game/screens/UISettings.h"

#include "engine/World.h"
#include "game/audio/SoundManager.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyLanguage.h"
#include "game/localisation/KeyText.h"
#include "game/localisation/Locale.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/Helper.h"
#include "game/screens/UINameEntry.h"
#include "game/services/PlayerName.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/templates/Style.h"

namespace {
void Click() { Game::instance()->GetSoundManager()->PlayAudioClip(SoundType::CLICK); }
}  // namespace

void UISettings::Start() {
  SetLanguage();
  SetImgBtnBGMusic();
  SetImageBtnSound();
}

void UISettings::Update() {
  // Escape closes the name entry first, if it is open over this panel, then the language list.
  if (GetWorld().GetKeyDown(eng::Key::Escape) && !GetWorld().Find(UINameEntry::PREFAB_NAME)) {
    if (_LanguageList && _LanguageList->ShownSelf())
      OnClickCloseLanguageList();
    else
      OnClickCloseMenu();
  }
  if (PlayerName::Current() != _ShownName) SetPlayerName();
}

void UISettings::SetPlayerName() {
  _ShownName = PlayerName::Current();
  if (_TxtPlayerNameLabel) GameText::Apply(KeyText::PLAYER_NAME, _TxtPlayerNameLabel.Get());
  if (_TxtPlayerName) {
    if (_ShownName.empty())
      GameText::Apply(KeyText::PLAYER_NAME_NOT_SET, _TxtPlayerName.Get());
    else
      GameText::ApplyText(_ShownName, _TxtPlayerName.Get());
  }
}

void UISettings::OnClickPlayerName() {
  Click();
  Helper::InstantiatePrefab(UINameEntry::PREFAB_PATH, UINameEntry::PREFAB_NAME);
}

void UISettings::SetLanguage() {
  DBLanguage& texts = Game::instance()->_DBLanguage;
  texts.SetLanguage(KeyLanguage::SETTINGS, _TxtTitle.Get());
  texts.SetLanguage(KeyLanguage::LANGUAGE, _TxtLanguage.Get());
  texts.SetLanguage(KeyLanguage::CREDITS, _TxtCredits.Get());
  SetPlayerName();  // the game's own row follows the language too
}

void UISettings::SetIcon(eng::Image* image, const std::string& sprite, const std::string& hex) {
  if (!image) return;
  if (image->GetObject().GetWorld().Resources().HasPicture(sprite))
    image->SetSprite(sprite);
  else
    image->ClearSprite();
  image->color = Helper::SetHexToColor(hex);
}

void UISettings::SetImgBtnBGMusic() {
  // Absent reads 0: no stored switch shows the cross, even while the music is audible.
  if (GetWorld().Prefs().GetInt(Const::KEY_BG_MUSIC) == 1)
    SetIcon(_ImgMusic.Get(), _SpriteCheck, _ColorGreen);
  else
    SetIcon(_ImgMusic.Get(), _SpriteCross, _ColorRed);
}

void UISettings::SetImageBtnSound() {
  // Unlike music, an absent key shows the check.
  eng::IPrefs& prefs = GetWorld().Prefs();
  if (prefs.HasKey(Const::KEY_SOUND_EFFECT) && prefs.GetInt(Const::KEY_SOUND_EFFECT) != 1)
    SetIcon(_ImgSound.Get(), _SpriteCross, _ColorRed);
  else
    SetIcon(_ImgSound.Get(), _SpriteCheck, _ColorGreen);
}

void UISettings::OnClickLanguage() {
  Click();
  if (!_LanguageList) return;
  // The saved language is marked; a stored value that names no language marks the one it reads as.
  const int32_t current = Locale::Current().value;
  for (const LanguageRow& row : _LanguageRows) {
    const bool chosen = row.value == current;
    if (row.face) row.face->color = chosen ? style::SECONDARY : style::SLOT;
    if (row.caption) row.caption->color = chosen ? style::TEXT_LIGHT : style::TEXT;
    if (row.check) row.check->SetShown(chosen);
  }
  _LanguageList->SetShown(true);
}

void UISettings::OnClickLanguageChoice(int32_t value) {
  Click();
  GetWorld().Prefs().SetInt(Const::KEY_LANGUAGE, value);
  if (_LanguageList) _LanguageList->SetShown(false);
  SetLanguage();
}

void UISettings::OnClickCloseLanguageList() {
  Click();
  if (_LanguageList) _LanguageList->SetShown(false);
}

void UISettings::OnClickMusic() {
  Click();
  Game::instance()->GetSoundManager()->SetBGMusic();
  SetImgBtnBGMusic();
}

void UISettings::OnClickSound() {
  // The click comes first, at the volume in force before the switch flips.
  Click();
  Game::instance()->GetSoundManager()->SetSoundEffect();
  SetImageBtnSound();
}

void UISettings::OnClickCredits() {
  OnClickCloseMenu();
  Helper::InstantiatePrefab(Const::PREFAB_PATH_UI_CREDITS, Const::PREFAB_NAME_UI_CREDITS);
}

void UISettings::OnClickCloseMenu() { AnimEvent::ClosePanel(_Anim.Get()); }
