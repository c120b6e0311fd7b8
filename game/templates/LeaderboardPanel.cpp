// "Prefabs/UILeaderboard": the online leaderboard panel, one line per row.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/UILeaderboard.h"
#include "game/state/Const.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;

void RegisterLeaderboardPanel() {
  eng::Templates::Register(Const::PREFAB_PATH_UI_LEADERBOARD, [](eng::World& w) {
    Object* root = style::Screen(w, Const::PREFAB_NAME_UI_LEADERBOARD);
    auto* board = root->AddComponent<UILeaderboard>();
    Object* body = style::PanelBody(root, {620, 1000});
    auto* anim = style::PanelAnimator(body);
    AnimEvent::AddCloseClip(anim);
    Object* card = body->FindChild("Card");

    style::Icon(card, "Trophy", "UI/trophy", {-200, -420}, {70, 70});
    auto* title = style::Text(card, "TxtTitle", "", 50, style::PRIMARY, {0, -420}, {360, 90});
    title->bold = true;
    Object* close = style::ButtonBox(card, "BtnClose", {250, -430}, {76, 76}, style::RED, 38);
    style::Icon(close, "Icon", "UI/close", {0, 0}, {44, 44});
    close->GetComponent<eng::Button>()->Bind(board, &UILeaderboard::OnClickCloseMenu);

    Object* sheet = style::Node(card, "Sheet", {0, 50}, {560, 840});
    style::Fill(sheet, style::SLOT, 24)->raycastTarget = false;
    auto* text = style::Text(sheet, "TxtLeaderboard", "", 34, style::TEXT, {0, 0}, {500, 790});
    text->hAlign = eng::HAlign::Left;
    text->vAlign = eng::VAlign::Top;
    text->bold = true;
    text->lineSpacing = 1.3f;

    board->_TxtTitle = title;
    board->_TxtLeaderboard = text;
    board->_Anim = anim;
    return root;
  });
}
