#pragma once
// The board kept in the tree database: FirebaseManager's readers (Game's `_Leaderboard`) and its
// transaction (AddScoreTransaction.h, which follows BoardRule.h) behind the game's interface.
#include "game/services/ScoreBoard.h"

class TreeBoard : public ScoreBoard {
 public:
  // Becomes FirebaseManager's change observer until it goes.
  TreeBoard();
  ~TreeBoard() override;
  TreeBoard(const TreeBoard&) = delete;
  TreeBoard& operator=(const TreeBoard&) = delete;

  // AddScore(RowName(), best) through the shared instance once the service is initialised.
  void SubmitBest(int32_t best) override;
  State GetState() const override;
  const std::vector<Leaderboard>& Rows() const override;
  std::string RowName() const override;
  Subscription OnChanged(std::function<void()> handler) override;

 private:
  BoardListeners listeners_;
};
