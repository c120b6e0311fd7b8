// "Prefabs/UILeaderboard": the online leaderboard panel, one line per row.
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
    auto [root, board, body, anim, card, title] =
        style::MakePanel<UILeaderboard>(w, Const::PREFAB_NAME_UI_LEADERBOARD, {620, 1000}, "", 50, 360);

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
