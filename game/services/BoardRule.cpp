#include "game/services/BoardRule.h"

BoardStep ApplyBest(const std::vector<std::optional<Leaderboard>>& rows,
                    const std::string& username, int32_t score, int32_t maxRows) {
  BoardStep step;
  std::optional<int32_t> ownBest;
  for (const auto& row : rows)
    if (row && row->name == username && (!ownBest || row->score > *ownBest)) ownBest = row->score;

  std::optional<size_t> evicted;
  if (ownBest) {
    if (*ownBest >= score) {
      step.reason = username + "'s row already holds " + std::to_string(*ownBest) +
                    ", not less than " + std::to_string(score);
      return step;
    }
  } else if (static_cast<int64_t>(rows.size()) >= maxRows) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] && (!evicted || rows[i]->score < rows[*evicted]->score)) evicted = i;
    if (!evicted) {
      step.outcome = BoardStep::Outcome::Fault;
      step.reason = "none of the leaderboard's " + std::to_string(rows.size()) +
                    " rows can be read, so none can make room; submission aborted";
      return step;
    }
    if (rows[*evicted]->score > score) {
      step.reason = "the full board's lowest row holds " + std::to_string(rows[*evicted]->score) +
                    ", more than " + std::to_string(score);
      return step;
    }
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool own = ownBest && rows[i] && rows[i]->name == username;
    if (!own && i != evicted) step.kept.push_back(i);
  }
  step.outcome = BoardStep::Outcome::Write;
  return step;
}
