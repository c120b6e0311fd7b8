/*
 * Builds a panel from a gs::Screen handed over by the client. Show replaces a panel already open,
 * creates a new one and calls Fill, which sets the title and note, adds the rows and then has
 * FitCard shrink the card around them. The static text methods turn kinds, statuses and ids into
 * localised text, falling back on the client's own words where there is no match. Everything is
 * laid out once, when the panel opens.
 */
#include "game/screens/UIGameServicesOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/Helper.h"
#include "game/services/GPGSIds.h"
#include "game/templates/Style.h"

eng::Object* UIGameServicesOverlay::Show(const gs::Screen& screen) {
  eng::World* world = eng::World::CurrentOrNull();
  if (!world) return nullptr;
  if (eng::Object* old = world->Find(PREFAB_NAME)) old->Destroy();
  eng::Object* panel = Helper::InstantiatePrefab(PREFAB_PATH, PREFAB_NAME);
  if (!panel) return nullptr;
  // A template without this component still opens and is returned, but stays unfilled.
  if (auto* overlay = panel->GetComponent<UIGameServicesOverlay>()) overlay->Fill(screen);
  return panel;
}

std::string UIGameServicesOverlay::TitleOf(const gs::Screen& screen) {
  return GameText::Get(screen.kind == gs::Screen::Kind::Leaderboards ? KeyText::GS_LEADERBOARDS
                                                                     : KeyText::GS_ACHIEVEMENTS);
}

std::string UIGameServicesOverlay::NoteOf(const gs::Screen& screen) {
  switch (screen.noteKind) {
    case gs::Screen::Note::None:
      // With no special kind the client's own note is used as it is; it may be empty, and Fill
      // then hides the label.
      return screen.note;
    case gs::Screen::Note::Unavailable:
      return GameText::Get(KeyText::GS_UNAVAILABLE);
    case gs::Screen::Note::NotSignedIn:
      return GameText::Get(screen.kind == gs::Screen::Kind::Leaderboards
                               ? KeyText::GS_NOT_SIGNED_IN_SCORES
                               : KeyText::GS_NOT_SIGNED_IN_ACHIEVEMENTS);
  }
  return screen.note;
}

std::string UIGameServicesOverlay::RowTitle(const gs::ScreenRow& row) {
  const std::string key = GPGSIds::TextKeyOf(row.id);
  // An id without a text key keeps the title the client sent.
  return key.empty() ? row.title : GameText::Get(key);
}

std::string UIGameServicesOverlay::RowDetail(const gs::ScreenRow& row) {
  using Status = gs::ScreenRow::Status;
  switch (row.status) {
    case Status::Unlocked:
      return GameText::Get(KeyText::GS_UNLOCKED);
    case Status::Locked:
      return GameText::Get(KeyText::GS_LOCKED);
    case Status::InProgress:
      // Rounded to the nearest whole number: 66.6 shows as 67.
      return GameText::Format(KeyText::GS_PROGRESS,
                              {std::to_string(static_cast<int>(std::lround(row.progress)))});
    case Status::Best:
      return GameText::Format(KeyText::GS_BEST, {std::to_string(row.best)});
    case Status::NoScore:
      return GameText::Get(KeyText::GS_NO_SCORE);
  }
  return row.detail;
}

// Meant for a freshly made panel: rows are added without removing earlier ones, so a second call
// would list everything twice.
void UIGameServicesOverlay::Fill(const gs::Screen& screen) {
  if (_TxtTitle) GameText::ApplyText(TitleOf(screen), _TxtTitle.Get());
  if (_TxtNote) {
    GameText::ApplyText(NoteOf(screen), _TxtNote.Get());
    _TxtNote->GetObject().SetShown(!_TxtNote->text.empty());
  }
  eng::Object* rows = _Rows.Get();
  if (!rows) return;
  const bool board = screen.kind == gs::Screen::Kind::Leaderboards;
  // Each row: its icon, then the name over the status, both left-aligned and as wide as the row
  // allows, so a long name or a long status in either language stays on the card.
  for (const gs::ScreenRow& r : screen.rows) {
    eng::Object* row = rows->AddChild("Row");
    row->rect.size = {ROW_WIDTH, ROW_HEIGHT};
    // The row's face is no raycast target, so pointer hits pass through to what lies beneath it.
    style::Fill(row, r.achieved ? style::SLOT : style::Darker(style::SLOT, 0.04f), 18)
        ->raycastTarget = false;
    // Leaderboard rows get the medal whatever their achieved flag says; the check and cross are
    // for achievements.
    const char* icon = board ? "UI/medal" : r.achieved ? "UI/check" : "UI/cross";
    style::Icon(row, "Icon", icon, {-ROW_WIDTH / 2 + 40, 0}, {44, 44});
    // Offsets count from the row's centre: the text spans -179 to 251 inside a row reaching from
    // -270 to 270, clear of the icon, which ends at -208.
    const float textX = 36, textW = ROW_WIDTH - 110;
    auto* title = style::Text(row, "TxtTitle", "", style::MIN_TEXT_SIZE, style::TEXT, {textX, -19},
                              {textW, 40});
    GameText::ApplyText(RowTitle(r), title);
    title->hAlign = eng::HAlign::Left;
    title->wrap = false;
    auto* detail = style::Text(row, "TxtDetail", "", style::MIN_TEXT_SIZE,
                               r.achieved ? style::GREEN : style::TEXT, {textX, 20}, {textW, 38});
    GameText::ApplyText(RowDetail(r), detail);
    detail->hAlign = eng::HAlign::Left;
    detail->wrap = false;
    detail->bold = true;
  }
  // Each row counts with its gap, the last one too: 5 rows take 5 * 90 = 450.
  const float rowsH = static_cast<float>(screen.rows.size()) * (ROW_HEIGHT + ROW_GAP);
  FitCard(rowsH);
  // Runs after FitCard, which may have shrunk the view; the rows' object must fill at least the
  // final view height.
  if (rows->Parent()) rows->rect.size.y = std::max(rows->Parent()->rect.size.y, rowsH);
}

// Positions are measured from the card's centre, with y growing downwards. Take a card of 800 with
// a view of 600 at y 50, so viewTop is 150. For 450 of rows the card becomes 150 + 450 + 50 = 650,
// shift is 75 and the view returns to y 50, its bottom 50 above the card's edge. Run it once per
// panel, since it takes the current sizes as the full ones.
void UIGameServicesOverlay::FitCard(float rowsHeight) {
  // The card shrinks to what it lists (a full card scrolls): its top parts keep their distance
  // from its top edge, and the rows' view ends a margin above its bottom edge.
  eng::Object* view = _Rows ? _Rows->Parent() : nullptr;
  eng::Object* card = view ? view->Parent() : nullptr;
  eng::Object* body = card ? card->Parent() : nullptr;
  // A missing link anywhere in the chain of parents ends up as a null body, so this one test
  // covers them all.
  if (!body) return;
  const float fullH = body->rect.size.y;
  const float viewFull = view->rect.size.y;
  const float viewTop = view->localPosition.y - viewFull / 2 + fullH / 2;  // from the card's top
  // An empty list still keeps room for one row.
  const float viewH = std::min(viewFull, std::max(rowsHeight, ROW_HEIGHT));
  const float h = std::min(fullH, std::max(MIN_CARD_HEIGHT, viewTop + viewH + 50));
  const float shift = (fullH - h) / 2;  // the top edge comes down by this much
  body->rect.size.y = h;
  if (eng::Object* shadow = body->FindChild("Shadow")) shadow->rect.size.y = h;
  for (size_t i = 0; i < card->ChildCount(); ++i) card->Child(i)->localPosition.y += shift;
  view->rect.size.y = viewH;
  // Must follow the loop above, which has shifted the view along with the other children; this
  // sets its final place from the new heights.
  view->localPosition.y = -h / 2 + viewTop + viewH / 2;
}

void UIGameServicesOverlay::Update() {
  // Escape takes the same path as the close button.
  if (GetWorld().GetKeyDown(eng::Key::Escape)) OnClickCloseMenu();
}

void UIGameServicesOverlay::OnClickCloseMenu() { AnimEvent::ClosePanel(_Anim.Get()); }
