// "Prefabs/UIMyWords": the My words panel: the frame of every panel, a sheet holding a vertical
// scroll view whose content the controller fills with headings and cards, the text shown when
// there is nothing to list, and the large card over it all (hidden until a card is tapped).
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/screens/UIMyWords.h"
#include "game/state/Const.h"
#include "game/templates/PanelFrame.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;

void RegisterMyWordsPanel() {
  eng::Templates::Register(Const::PREFAB_PATH_UI_MY_WORDS, [](eng::World& w) {
    auto [root, panel, body, anim, card, title] =
        style::MakePanel<UIMyWords>(w, Const::PREFAB_NAME_UI_MY_WORDS, {660, 1180}, "", 50, 440);

    Object* sheet = style::Node(card, "Sheet", {0, 50}, {620, 1040});
    style::Fill(sheet, style::SLOT, 24)->raycastTarget = false;
    auto* view = style::VerticalScroll(sheet, "ScrollView", {0, 0}, {600, 1016}, "Content");

    auto* empty = style::Text(sheet, "TxtEmpty", "", 32, style::TEXT, {0, -120}, {560, 300});
    empty->GetObject().SetShown(false);

    // The large card: a dim layer over the panel that closes it when tapped anywhere.
    Object* big = style::Stretch(root, "BigCard");
    style::Fill(big, style::DIM);
    big->AddComponent<eng::Button>()->Bind(panel, &UIMyWords::OnClickCloseCard);
    Object* face = style::Node(big, "BigFace", {0, 0}, {580, 760});
    style::Fill(face, style::CARD, 36)->raycastTarget = false;
    Object* mat = style::Node(face, "Mat", {0, -130}, {440, 440});
    style::Fill(mat, style::PICTURE_MAT, 28)->raycastTarget = false;
    auto* picture = style::Node(mat, "ImgBig", {0, 0}, {400, 400})->AddComponent<eng::Image>();
    picture->raycastTarget = false;
    auto* kana = style::Text(face, "TxtBigKana", "", 80, style::TEXT, {0, 160}, {540, 110});
    kana->bold = true;
    kana->wrap = false;
    auto* romaji =
        style::Text(face, "TxtBigRomaji", "", 44, style::SECONDARY_TEXT, {0, 240}, {540, 64});
    romaji->wrap = false;
    auto* meaning = style::Text(face, "TxtBigMeaning", "", 40, style::TEXT, {0, 310}, {540, 64});
    meaning->wrap = false;

    panel->_TxtTitle = title;
    panel->_Anim = anim;
    panel->_ScrollView = view;
    panel->_TxtEmpty = empty;
    panel->_BigCard = big;
    panel->_ImgBig = picture;
    panel->_TxtBigKana = kana;
    panel->_TxtBigRomaji = romaji;
    panel->_TxtBigMeaning = meaning;
    return root;
  });
}
