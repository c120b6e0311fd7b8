#include "game/screens/UILeaderboard.h"

#include "engine/World.h"
#include "game/localisation/KeyLanguage.h"
#include "game/screens/AnimEvent.h"
#include "game/state/Game.h"

std::string UILeaderboard::FormatBoard(const std::vector<Leaderboard>& rows) {
  std::string text;
  for (const Leaderboard& row : rows) text += row.name + ": " + std::to_string(row.score) + "\n";
  return text;
}

void UILeaderboard::Start() {
  SetLanguage();
  SetLeaderboard();
}

void UILeaderboard::Update() {
  if (GetWorld().GetKeyDown(eng::Key::Escape)) OnClickCloseMenu();
}

void UILeaderboard::SetLanguage() {
  Game::instance()->_DBLanguage.SetLanguage(KeyLanguage::LEADERBOARD, _TxtTitle.Get());
}

void UILeaderboard::SetLeaderboard() {
  const auto& list = Game::instance()->_Leaderboard;
  std::string text = list ? FormatBoard(*list) : std::string();
  if (_TxtLeaderboard) _TxtLeaderboard->text = text;
}

void UILeaderboard::OnClickCloseMenu() { AnimEvent::ClosePanel(_Anim.Get()); }
