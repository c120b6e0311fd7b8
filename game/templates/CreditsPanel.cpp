// "Prefabs/UICredits": the credits panel. The credits page hangs from the top of a clipping
// scroll view and scrolls with the two buttons below it, the wheel and dragging.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/UICredits.h"
#include "game/state/Const.h"
#include "game/templates/PanelFrame.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;

void RegisterCreditsPanel() {
  eng::Templates::Register(Const::PREFAB_PATH_UI_CREDITS, [](eng::World& w) {
    auto [root, credits, body, anim, card, title] =
        style::MakePanel<UICredits>(w, Const::PREFAB_NAME_UI_CREDITS, {640, 1060}, "", 52, 440);

    // The sheet gives the page a margin all round; the clipping scroll view sits inside it, and
    // UICredits stacks the page's labels in its content, which hangs from the view's top edge.
    Object* sheet = style::Node(card, "Sheet", {0, 6}, {570, 810});
    style::Fill(sheet, style::SLOT, 26)->raycastTarget = false;
    auto* view = style::VerticalScroll(sheet, "ScrollView", {0, 0}, {522, 770}, "Content");
    Object* text = style::TopNode(view->content.Get(), "TxtCredits", {522, 770});
    text->localPosition = {0, 0, 0};
    auto* label = text->AddComponent<eng::Label>();
    label->font = style::FONT;
    label->fontSize = style::MIN_TEXT_SIZE;
    label->color = style::TEXT;
    label->hAlign = eng::HAlign::Left;
    label->vAlign = eng::VAlign::Top;

    Object* up = style::CaptionButton(card, "BtnScrollUp", {-130, 458}, {230, 84}, style::SECONDARY,
                                      "TxtUp", "", "", 36);
    GameText::Apply(KeyText::CREDITS_UP, up->FindDescendant("TxtUp")->GetComponent<eng::Label>());
    up->GetComponent<eng::Button>()->Bind(credits, &UICredits::OnClickScrollUp);
    Object* down = style::CaptionButton(card, "BtnScrollDown", {130, 458}, {230, 84},
                                        style::SECONDARY, "TxtDown", "", "", 36);
    GameText::Apply(KeyText::CREDITS_DOWN,
                    down->FindDescendant("TxtDown")->GetComponent<eng::Label>());
    down->GetComponent<eng::Button>()->Bind(credits, &UICredits::OnClickScrollDown);

    credits->_TxtTitle = title;
    credits->_Anim = anim;
    credits->_TxtCredits = label;
    credits->_ScrollView = view;
    return root;
  });
}
