/*
 * Shows a message with one or two buttons and passes each press to the handler its caller
 * installed. One of the PopUpInit forms must run before the presses mean anything; until then a
 * press only clicks. The same object can be set up again, since both forms set the position of OK
 * and the visibility of Cancel.
 */
#include "game/screens/UIPopUp.h"

#include "game/audio/SoundManager.h"
#include "game/localisation/GameText.h"
#include "game/state/Game.h"

void UIPopUp::SetCaption(eng::Button* button, const std::string& text) {
  if (!button) return;
  // A button without a label below it is left as it is.
  if (auto* label = button->GetObject().GetComponentInChildren<eng::Label>()) label->text = text;
}

void UIPopUp::PopUpInit(const std::string& msg, OKButton OKDelegate, const std::string& OKMsg) {
  if (_Text) GameText::ApplyText(msg, _Text.Get());  // the language's face draws it
  OKButtonHandler = std::move(OKDelegate);
  if (_OK) {
    _OK->GetObject().localPosition.x = 0;
    SetCaption(_OK.Get(), OKMsg);
  }
  if (_Cancel) _Cancel->GetObject().SetShown(false);
}

void UIPopUp::PopUpInit(const std::string& msg, OKButton OKDelegate, const std::string& OKMsg,
                        CancelButton CancelDelegate, const std::string& CancelMsg) {
  if (_Text) GameText::ApplyText(msg, _Text.Get());  // the language's face draws it
  OKButtonHandler = std::move(OKDelegate);
  CancelButtonHandler = std::move(CancelDelegate);
  if (_OK) {
    _OK->GetObject().localPosition.x = -130;
    SetCaption(_OK.Get(), OKMsg);
  }
  if (_Cancel) {
    _Cancel->GetObject().SetShown(true);
    SetCaption(_Cancel.Get(), CancelMsg);
  }
}

void UIPopUp::OnClickOKButton() {
  Game::instance()->GetSoundManager()->PlayAudioClip(SoundType::CLICK);
  if (OKButtonHandler) {
    // Destroying the pop-up would destroy the member function object while it runs; the local copy
    // lives until the call returns.
    auto handler = OKButtonHandler;  // the handler may destroy this pop-up
    handler();
  }
}

void UIPopUp::OnClickCancelButton() {
  Game::instance()->GetSoundManager()->PlayAudioClip(SoundType::CLICK);
  if (CancelButtonHandler) {
    // Copied for the same reason as the OK handler.
    auto handler = CancelButtonHandler;
    handler();
  }
}

void UIPopUp::DisableButton() {
  if (_OK) _OK->interactable = false;
  if (_Cancel) _Cancel->interactable = false;
}

void UIPopUp::DestroyPopup() { GetObject().Destroy(); }
