// "Prefabs/GameServicesOverlay": the desktop game services' achievements or leaderboards screen,
// a panel with a title, an optional note and one row per entry (filled by the controller).
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/UIGameServicesOverlay.h"
#include "game/templates/PanelFrame.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;

void RegisterGameServicesOverlay() {
  eng::Templates::Register(UIGameServicesOverlay::PREFAB_PATH, [](eng::World& w) {
    auto [root, overlay, body, anim, card, title] = style::MakePanel<UIGameServicesOverlay>(
        w, UIGameServicesOverlay::PREFAB_NAME, {640, 980}, "", 48, 440);
    auto* note =
        style::Text(card, "TxtNote", "", style::MIN_TEXT_SIZE, style::TEXT, {0, -318}, {560, 96});

    // The rows hang from the top of a vertical scroll view, so a long list stays on the card.
    Object* rows =
        style::VerticalScroll(card, "RowsView", {0, 80}, {560, 700}, "Rows")->content.Get();
    auto* grid = rows->AddComponent<eng::GridLayout>();
    grid->cellSize = {UIGameServicesOverlay::ROW_WIDTH, UIGameServicesOverlay::ROW_HEIGHT};
    grid->spacing = {0, UIGameServicesOverlay::ROW_GAP};
    grid->constraint = eng::GridLayout::Constraint::FixedColumnCount;
    grid->constraintCount = 1;
    grid->centre = false;
    grid->paddingLeft = 10;

    overlay->_TxtTitle = title;
    overlay->_TxtNote = note;
    overlay->_Rows = rows;
    overlay->_Anim = anim;
    return root;
  });
}
