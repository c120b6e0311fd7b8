// "Prefabs/UINameEntry": the player-name entry, a small card with the field, a hint, an error
// line (hidden until needed) and the save and cancel buttons.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/UINameEntry.h"
#include "game/templates/PanelFrame.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;

// Every text starts empty, the title included, and the labels are handed to the controller through
// its fields. Down the 560-high card the boxes run: field -128 to -32, hint -24 to 52, error 58 to
// 114, buttons 126 to 214. Making one taller means moving those below it.
void RegisterNameEntryPanel() {
  eng::Templates::Register(UINameEntry::PREFAB_PATH, [](eng::World& w) {
    auto [root, entry, body, anim, card, title] =
        style::MakePanel<UINameEntry>(w, UINameEntry::PREFAB_NAME, {600, 560}, "", 46, 420);

    // A ButtonBox, so a press anywhere on the box reaches OnClickField, not just one on the text.
    Object* box = style::ButtonBox(card, "Field", {0, -80}, {500, 96}, style::SLOT, 24);
    box->GetComponent<eng::Button>()->Bind(entry, &UINameEntry::OnClickField);
    auto* field = box->AddComponent<eng::TextField>();
    auto* text = style::Text(box, "TxtField", "", 38, style::TEXT, {0, 0}, {460, 90});
    text->hAlign = eng::HAlign::Left;
    // One line only: the box has no height for a second.
    text->wrap = false;
    text->bold = true;
    field->label = text;
    // A limit in bytes, not characters: in UTF-8 a kana takes three bytes, so 64 hold 21 of them.
    field->maxBytes = 64;

    auto* hint =
        style::Text(card, "TxtHint", "", style::MIN_TEXT_SIZE, style::TEXT, {0, 14}, {520, 76});
    auto* error =
        style::Text(card, "TxtError", "", style::MIN_TEXT_SIZE, style::RED, {0, 86}, {520, 56});
    error->bold = true;

    Object* save =
        style::CaptionButton(card, "BtnSave", {-130, 170}, {230, 88}, style::GREEN, "TxtSave", "");
    save->GetComponent<eng::Button>()->Bind(entry, &UINameEntry::OnClickSave);
    Object* cancel = style::CaptionButton(card, "BtnCancel", {130, 170}, {230, 88},
                                          style::SECONDARY, "TxtCancel", "");
    // The same handler as the frame's close button, so both ways out behave alike.
    cancel->GetComponent<eng::Button>()->Bind(entry, &UINameEntry::OnClickCloseMenu);

    entry->_TxtTitle = title;
    entry->_TxtHint = hint;
    entry->_TxtError = error;
    // The name must match the caption name given to CaptionButton, since the result is used
    // without a null check.
    entry->_TxtSave = save->FindDescendant("TxtSave")->GetComponent<eng::Label>();
    entry->_TxtCancel = cancel->FindDescendant("TxtCancel")->GetComponent<eng::Label>();
    entry->_Field = field;
    entry->_Anim = anim;
    return root;
  });
}
