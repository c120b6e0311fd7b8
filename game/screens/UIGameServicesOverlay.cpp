#include "game/screens/UIGameServicesOverlay.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/Helper.h"
#include "game/templates/Style.h"

eng::Object* UIGameServicesOverlay::Show(const gs::Screen& screen) {
  eng::World* world = eng::World::CurrentOrNull();
  if (!world) return nullptr;
  if (eng::Object* old = world->Find(PREFAB_NAME)) old->Destroy();
  eng::Object* panel = Helper::InstantiatePrefab(PREFAB_PATH, PREFAB_NAME);
  if (!panel) return nullptr;
  if (auto* overlay = panel->GetComponent<UIGameServicesOverlay>()) overlay->Fill(screen);
  return panel;
}

void UIGameServicesOverlay::Fill(const gs::Screen& screen) {
  if (_TxtTitle) _TxtTitle->text = screen.title;
  if (_TxtNote) {
    _TxtNote->text = screen.note;
    _TxtNote->GetObject().SetShown(!screen.note.empty());
  }
  eng::Object* rows = _Rows.Get();
  if (!rows) return;
  const bool board = screen.kind == gs::Screen::Kind::Leaderboards;
  for (const gs::ScreenRow& r : screen.rows) {
    eng::Object* row = rows->AddChild("Row");
    row->rect.size = {540, 64};
    style::Fill(row, style::SLOT, 18)->raycastTarget = false;
    const char* icon = board ? "UI/medal" : r.achieved ? "UI/check" : "UI/cross";
    style::Icon(row, "Icon", icon, {-236, 0}, {44, 44});
    auto* title = style::Text(row, "TxtTitle", r.title, 26, style::TEXT, {-20, 0}, {380, 64});
    title->hAlign = eng::HAlign::Left;
    auto* detail = style::Text(row, "TxtDetail", r.detail, 26,
                               r.achieved ? style::GREEN : style::TEXT, {200, 0}, {130, 64});
    detail->hAlign = eng::HAlign::Right;
    detail->bold = true;
  }
}

void UIGameServicesOverlay::Update() {
  if (GetWorld().GetKeyDown(eng::Key::Escape)) OnClickCloseMenu();
}

void UIGameServicesOverlay::OnClickCloseMenu() { AnimEvent::ClosePanel(_Anim.Get()); }
