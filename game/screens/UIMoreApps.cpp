/*
 * Builds the tiles of a horizontally scrolling grid from Game's list and widens the content to
 * hold them. Start measures first and fills second, because measuring also stores the count that
 * bounds the filling loop. A missing list counts as zero tiles.
 */
#include "game/screens/UIMoreApps.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/Helper.h"
#include "game/screens/UIApp.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

float UIMoreApps::ContentExtent(int32_t count, int32_t rows, float cellWidth, float spacing) {
  if (rows < 1) rows = 1;  // a grid always has at least one row
  // Both operands become floats first, since integer division would drop a partly filled last
  // column.
  const float columns = std::ceil(static_cast<float>(count) / static_cast<float>(rows));
  // 7 tiles in 2 rows make ceil(3.5) = 4 columns; at width 200 and spacing 10 that is 800 + 30 =
  // 830.
  return cellWidth * columns + spacing * (columns - 1);
}

void UIMoreApps::Start() {
  CalulateContentSize();
  InitScene();
  if (_Content && _Content->Parent()) {
    eng::Object* view = _Content->Parent();
    view->rect.anchorMin = {0, 0};
    view->rect.anchorMax = {1, 1};
    view->rect.pivot = {0, 1};
  }
  if (_ScrollView) _ScrollView->horizontalNormalizedPosition = 0;
}

void UIMoreApps::Update() {
  if (GetWorld().GetKeyDown(eng::Key::Escape)) OnClickCloseMenu();
}

void UIMoreApps::CalulateContentSize() {
  const auto& list = Game::instance()->_MoreApps;
  // Stored before the early returns below, so the count is right even when there is no content
  // object or grid to size.
  _MoreGameCount = list ? static_cast<int32_t>(list->size()) : 0;
  if (!_Content) return;
  auto* grid = _Content->GetComponent<eng::GridLayout>();
  if (!grid) {
    eng::Log::Error("[more apps] the content object '" + _Content->Name() + "' has no grid layout");
    return;
  }
  _Content->rect.size.x =
      ContentExtent(_MoreGameCount, grid->constraintCount, grid->cellSize.x, grid->spacing.x);
}

void UIMoreApps::InitScene() {
  const auto& list = Game::instance()->_MoreApps;
  if (!list || !_Content) return;
  for (int32_t i = 0; i < _MoreGameCount && i < static_cast<int32_t>(list->size()); ++i) {
    eng::Object* tile =
        Helper::InstantiatePrefab(Const::PREFAB_PATH_UI_APP, Const::PREFAB_NAME_UI_APP);
    // A tile that cannot be made ends the loop; the tiles already added stay.
    if (!tile) return;
    tile->SetParent(_Content.Get(), true);
    tile->localScale = {1, 1, 1};
    const MoreApps& entry = (*list)[static_cast<size_t>(i)];
    if (auto* app = tile->GetComponent<UIApp>())
      app->Init(i, entry._Image, entry._Name, entry._URL_AOS);
  }
}

void UIMoreApps::OnClickCloseMenu() { AnimEvent::ClosePanel(_Anim.Get()); }
