/*
 * Runs a name field from opening to close: Start fills it with the current name and gives it the
 * focus, and both the buttons and the field's own callbacks end in the same save or close methods.
 * Once either method starts closing the panel, _Closing stays set, so later saves and presses on
 * the field have no effect beyond a click.
 */
#include "game/screens/UINameEntry.h"

#include "clients/gameservices/Records.h"
#include "engine/World.h"
#include "game/audio/SoundManager.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/screens/AnimEvent.h"
#include "game/services/PlayerName.h"
#include "game/state/Game.h"

namespace {
void Click() { Game::instance()->GetSoundManager()->PlayAudioClip(SoundType::CLICK); }
}  // namespace

void UINameEntry::Start() {
  if (_TxtTitle) GameText::Apply(KeyText::PLAYER_NAME, _TxtTitle.Get());
  if (_TxtHint) GameText::Apply(KeyText::NAME_HINT, _TxtHint.Get());
  if (_TxtSave) GameText::Apply(KeyText::NAME_SAVE, _TxtSave.Get());
  if (_TxtCancel) GameText::Apply(KeyText::NAME_CANCEL, _TxtCancel.Get());
  if (_TxtError) _TxtError->GetObject().SetShown(false);
  if (eng::TextField* field = _Field.Get()) {
    field->text = PlayerName::Current();
    field->placeholder = GameText::Get(KeyText::NAME_PLACEHOLDER);
    if (field->label) GameText::ApplyText("", field->label.Get());
    // The callbacks hold a handle, so one that arrives after the panel is gone does nothing.
    eng::Handle<UINameEntry> self(this);
    field->onSubmit = [self] {
      if (UINameEntry* e = self.Get()) e->OnClickSave();
    };
    field->onCancel = [self] {
      if (UINameEntry* e = self.Get()) e->OnClickCloseMenu();
    };
    GetWorld().FocusText(field);
  }
}

void UINameEntry::Update() {
  // While the field has the focus, Escape is the field's (it cancels through onCancel).
  if (GetWorld().GetKeyDown(eng::Key::Escape)) OnClickCloseMenu();
}

void UINameEntry::OnClickField() {
  if (!_Closing && _Field) GetWorld().FocusText(_Field.Get());
}

void UINameEntry::OnClickSave() {
  eng::TextField* field = _Field.Get();
  if (_Closing || !field) {
    Click();
    return;
  }
  // Letters still being composed in the input method are not yet in text, so they are appended;
  // otherwise saving in mid-composition would lose them.
  const std::string name = gs::TrimName(field->text + field->composition);
  if (!gs::ValidPlayerName(name)) {
    Click();
    if (_TxtError) {
      GameText::Apply(KeyText::NAME_INVALID, _TxtError.Get());
      _TxtError->GetObject().SetShown(true);
    }
    return;
  }
  // Change stands first in the condition, so the name is applied even when there is no error
  // label.
  if (!PlayerName::Change(name) && _TxtError) {
    // Signed in with it for now, but the settings file did not take it: say so, then close.
    GameText::Apply(KeyText::NAME_NOT_SAVED, _TxtError.Get());
    _TxtError->GetObject().SetShown(true);
  }
  // Set before the focus is released, so a press on the field during the closing cannot take the
  // focus back.
  _Closing = true;
  GetWorld().FocusText(nullptr);
  AnimEvent::ClosePanel(_Anim.Get());  // its click is the save's
}

void UINameEntry::OnClickCloseMenu() {
  _Closing = true;
  GetWorld().FocusText(nullptr);
  AnimEvent::ClosePanel(_Anim.Get());
}
