// "Prefabs/UILeaderboard": the online leaderboard panel, one line per row in a vertical scroll
// view that clips the board to its sheet; a highlight band marks the player's own line.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/UILeaderboard.h"
#include "game/state/Const.h"
#include "game/templates/PanelFrame.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;

void RegisterLeaderboardPanel() {
  eng::Templates::Register(Const::PREFAB_PATH_UI_LEADERBOARD, [](eng::World& w) {
    auto [root, board, body, anim, card, title] = style::MakePanel<UILeaderboard>(
        w, Const::PREFAB_NAME_UI_LEADERBOARD, {620, 1000}, "", 50, 360);

    Object* sheet = style::Node(card, "Sheet", {0, 50}, {560, 840});
    style::Fill(sheet, style::SLOT, 24)->raycastTarget = false;
    // The view keeps a margin inside the sheet; the content hangs from its top edge.
    auto* view = style::VerticalScroll(sheet, "ScrollView", {0, 0}, {528, 812}, "Content");
    Object* content = view->content.Get();

    Object* band = style::TopNode(content, "Highlight", {528, UILeaderboard::ROW_PITCH});
    style::Fill(band, style::GOLD, 16)->raycastTarget = false;
    band->SetShown(false);

    Object* textObj = content->AddChild("TxtLeaderboard");
    textObj->rect.anchorMin = {0, 0};
    textObj->rect.anchorMax = {1, 1};
    textObj->rect.size = {-28, 0};  // 14 units of margin left and right
    auto* text = textObj->AddComponent<eng::Label>();
    text->font = style::FONT;
    text->fontSize = 32;
    text->color = style::TEXT;
    text->hAlign = eng::HAlign::Left;
    text->vAlign = eng::VAlign::Top;
    text->bold = true;
    text->wrap = false;  // one band per row; a long name is cut by the view, not wrapped
    text->linePitch = UILeaderboard::ROW_PITCH;

    board->_TxtTitle = title;
    board->_TxtLeaderboard = text;
    board->_Anim = anim;
    board->_ScrollView = view;
    board->_Content = content;
    board->_Highlight = band;
    return root;
  });
}
