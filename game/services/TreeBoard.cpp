/*
 * Keeps no rows itself: reads come from Game's shared list and name, while score writes and change
 * events pass through FirebaseManager to the listeners.
 */
#include "game/services/TreeBoard.h"

#include <cassert>

#include "game/services/FirebaseManager.h"
#include "game/state/Game.h"

TreeBoard::TreeBoard() {
  FirebaseManager::SetChangeObserver([this] { listeners_.Notify(); });
}

// The observer captured `this`, so it must be cleared before `listeners_` is destroyed.
TreeBoard::~TreeBoard() { FirebaseManager::SetChangeObserver(nullptr); }

void TreeBoard::SubmitBest(int32_t best) {
  assert(best > 0 && "SubmitBest takes the player's best, at least the word just solved");
  FirebaseManager* shared = FirebaseManager::instance();
  // Before initialisation the score is dropped, not queued; a later call has to send it.
  if (!Game::instance()->GetFirebaseInit() || !shared) return;
  shared->AddScore(RowName(), best);
}

ScoreBoard::State TreeBoard::GetState() const {
  if (Game::instance()->GetFirebaseInit() && Game::instance()->_Leaderboard) return State::Open;
  return FirebaseManager::Checking() ? State::Connecting : State::Off;
}

const std::vector<Leaderboard>& TreeBoard::Rows() const {
  // Static, so the reference returned while there is no list stays valid after the call.
  static const std::vector<Leaderboard> NONE;
  const auto& list = Game::instance()->_Leaderboard;
  return list ? *list : NONE;
}

std::string TreeBoard::RowName() const { return Game::instance()->_Username.Get(); }

ScoreBoard::Subscription TreeBoard::OnChanged(std::function<void()> handler) {
  return listeners_.Add(std::move(handler));
}
