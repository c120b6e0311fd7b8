// "Prefabs/PopUp": the message pop-up. A dim backdrop that swallows presses, a card with the
// message, and the OK and Cancel buttons with their captions; `UIPopUp` sits on the root.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/screens/UIPopUp.h"
#include "game/state/Const.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

void RegisterPopUpTemplate() {
  eng::Templates::Register(Const::PREFAB_PATH_POPUP, [](eng::World& w) {
    eng::Object* root = style::Screen(w, Const::PREFAB_NAME_POPUP);
    auto* popup = root->AddComponent<UIPopUp>();
    eng::Object* body = style::PanelBody(root, {580, 400});
    style::PanelAnimator(body);
    eng::Object* card = body->FindChild("Card");
    auto* text = style::Text(card, "Text", "", 36, style::TEXT, {0, -60}, {520, 220});
    text->bold = true;
    eng::Object* ok = style::CaptionButton(card, "BtnOK", {0, 120}, {230, 88}, style::GREEN,
                                           "TxtOK", Const::TXT_OK);
    ok->GetComponent<eng::Button>()->Bind(popup, &UIPopUp::OnClickOKButton);
    eng::Object* cancel = style::CaptionButton(card, "BtnCancel", {130, 120}, {230, 88}, style::RED,
                                               "TxtCancel", "Cancel");
    cancel->GetComponent<eng::Button>()->Bind(popup, &UIPopUp::OnClickCancelButton);
    popup->_Text = text;
    popup->_OK = ok->GetComponent<eng::Button>();
    popup->_Cancel = cancel->GetComponent<eng::Button>();
    return root;
  });
}
