/*
 * Turns the board's rows into one text and lays out the scroll view around it. A single pass,
 * SetLeaderboard, does both, run once at Start and again from the board's change callback. Row i
 * is line i of the text and owns the band starting at i * ROW_PITCH, so text, content height and
 * highlight must come from the same rows in the same order.
 */
#include "game/screens/UILeaderboard.h"

#include <algorithm>

#include "engine/World.h"
#include "game/localisation/KeyLanguage.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/BoardNames.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

std::string UILeaderboard::FormatBoard(const std::vector<Leaderboard>& rows) {
  std::string text;
  for (const Leaderboard& row : rows)
    text += ShownName(row.name) + ": " + std::to_string(row.score) + "\n";
  return text;
}

void UILeaderboard::Start() {
  SetLanguage();
  SetLeaderboard();
  _Changes = Services::Board().OnChanged([this] { SetLeaderboard(); });
}

void UILeaderboard::Update() {
  if (GetWorld().GetKeyDown(eng::Key::Escape)) OnClickCloseMenu();
}

void UILeaderboard::SetLanguage() {
  Game::instance()->_DBLanguage.SetLanguage(KeyLanguage::LEADERBOARD, _TxtTitle.Get());
}

int UILeaderboard::OwnRow(const std::vector<Leaderboard>& rows, const std::string& playerName) {
  if (playerName.empty() || playerName == Const::VALUE_FIREBASE_LEADERBOARD_USERNAME) return -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].name == playerName) return static_cast<int>(i);
  return -1;
}

void UILeaderboard::SetLeaderboard() {
  ScoreBoard& board = Services::Board();
  const std::vector<Leaderboard>& rows = board.Rows();
  if (_TxtLeaderboard) _TxtLeaderboard->text = FormatBoard(rows);

  // The content is as tall as its lines (at least the view), so the view scrolls over all of them.
  const size_t lines = rows.size();
  eng::Object* content = _Content.Get();
  eng::ScrollView* view = _ScrollView.Get();
  if (!content || !view) return;
  const float viewH = view->GetObject().Size().y;
  // 20 rows need 20 * 52 = 1040 units; a short board keeps the view's own height.
  content->rect.size.y = std::max(viewH, static_cast<float>(lines) * ROW_PITCH);
  const int own = OwnRow(rows, board.RowName());
  if (eng::Object* band = _Highlight.Get()) {
    band->SetShown(own >= 0);
    // Without an own row the band is hidden, and max keeps its y at 0 instead of -52.
    band->localPosition.y = static_cast<float>(std::max(own, 0)) * ROW_PITCH;
  }
  // The player's own line in the middle of the view where the board allows.
  const float ownCentre = (static_cast<float>(own) + 0.5f) * ROW_PITCH;
  view->verticalNormalizedPosition = 0;
  // Row 9 has its centre at 9.5 * 52 = 494, so a view 600 tall scrolls to 194. Without an own row
  // the position stays at the 0 set above.
  if (own >= 0) view->ScrollTo({0, ownCentre - viewH / 2});
  view->Apply();
}

void UILeaderboard::OnClickCloseMenu() { AnimEvent::ClosePanel(_Anim.Get()); }
