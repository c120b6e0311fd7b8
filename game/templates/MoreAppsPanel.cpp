// "Prefabs/UIMoreApps" and its tile "Prefabs/UIApp": a horizontally scrolling grid of two rows of
// app tiles. The panel sets the content's width from the number of tiles.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/UIApp.h"
#include "game/screens/UIMoreApps.h"
#include "game/state/Const.h"
#include "game/templates/PanelFrame.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;

// Registers two independent builders. Each returns its root only after the controller's pointers
// are set, so the controller never has to look up its widgets by name. The tiles are not added
// here: the content starts empty.
void RegisterMoreAppsPanel() {
  eng::Templates::Register(Const::PREFAB_PATH_UI_MORE_APPS, [](eng::World& w) {
    auto [root, panel, body, anim, card, title] =
        style::MakePanel<UIMoreApps>(w, Const::PREFAB_NAME_UI_MORE_APPS, {660, 720},
                                     GameText::Get(KeyText::MORE_APPS_TITLE), 50, 440);
    GameText::ApplyText(title->text, title);

    // The 500-high view centred at y = 40 spans -210 to 290 on the card. The title's box ends at
    // -235, so the two stay apart.
    Object* view = style::Node(card, "ScrollView", {0, 40}, {600, 500});
    auto* scroll = view->AddComponent<eng::ScrollView>();
    Object* viewport = style::Stretch(view, "Viewport");
    Object* content = viewport->AddChild("Content");
    // Anchored to the viewport's left edge over its full height, with the pivot on that edge too,
    // so a wider content grows to the right only. The zero width stands until the panel sets it.
    content->rect.anchorMin = {0, 0};
    content->rect.anchorMax = {0, 1};
    content->rect.pivot = {0, 0.5f};
    content->rect.size = {0, 0};
    auto* grid = content->AddComponent<eng::GridLayout>();
    grid->cellSize = {180, 230};
    grid->spacing = {20, 20};
    // Two rows need 2 * 230 + 20 = 480 units, which fits the 500-high view. Five tiles take three
    // columns, so the width needed is 3 * 180 + 2 * 20 = 580.
    grid->constraint = eng::GridLayout::Constraint::FixedRowCount;
    grid->constraintCount = 2;
    grid->startAxis = eng::GridLayout::Axis::Vertical;
    grid->centre = false;
    scroll->content = content;

    panel->_Anim = anim;
    panel->_Content = content;
    panel->_ScrollView = scroll;
    panel->_TxtTitle = title;
    return root;
  });

  eng::Templates::Register(Const::PREFAB_PATH_UI_APP, [](eng::World& w) {
    Object* tile = w.Create(Const::PREFAB_NAME_UI_APP);
    // Equal to the grid's cellSize above; change both together.
    tile->rect.size = {180, 230};
    style::Fill(tile, style::SLOT, 24);
    auto* app = tile->AddComponent<UIApp>();
    tile->AddComponent<eng::Button>()->Bind(app, &UIApp::OnClickApp);
    // The entry's picture is not loaded; the tile shows the games icon in its place.
    auto* img = style::Icon(tile, "ImgApp", "UI/apps", {0, -40}, {120, 120});
    // The box spans y = 26 to 114, between the picture's lower edge at 20 and the tile's at 115.
    auto* name =
        style::Text(tile, "TxtApp", "", style::MIN_TEXT_SIZE, style::TEXT, {0, 70}, {170, 88});
    name->bold = true;
    app->_ImgApp = img;
    app->_TxtApp = name;
    return tile;
  });
}
