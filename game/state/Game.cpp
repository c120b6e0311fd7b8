/*
 * Builds the process-wide Game on first request and tears it down together with the static audio
 * state.
 */
#include "game/state/Game.h"

#include "game/audio/BGM.h"
#include "game/state/Const.h"

std::unique_ptr<Game> Game::instance_;

Game::Game() : _SoundManager(std::make_unique<SoundManager>()) {
  _Username.Set(Const::VALUE_FIREBASE_LEADERBOARD_USERNAME);
}

Game* Game::instance() {
  // Plain `new`, as make_unique cannot reach the private constructor.
  if (!instance_) instance_.reset(new Game());
  return instance_.get();
}

void Game::Reset() {
  instance_.reset();
  SoundManager::ResetClips();
  BGM::Reset();
}
