#include "game/services/AddScoreTransaction.h"

#include <optional>
#include <vector>

#include "game/services/BoardRow.h"
#include "game/services/BoardRule.h"

namespace {

using rtdb::Value;

AddScoreOutcome Failed(std::string why) {
  return AddScoreOutcome{rtdb::TransactionResult::Abort(why), std::move(why)};
}

AddScoreOutcome Refused(std::string why) {
  return AddScoreOutcome{rtdb::TransactionResult::Abort(std::move(why)), ""};
}

// The node's rows in board order, or nothing when the node is neither absent, a list, nor a map
// of maps.
std::optional<std::vector<Value>> BoardOf(const rtdb::MutableData& current) {
  if (!current.Exists()) return std::vector<Value>{};
  if (current.IsList()) return current.List();
  const Value& stored = current.Stored();
  if (!stored.is_object()) return std::nullopt;
  std::vector<Value> rows;
  for (const std::string& key : rtdb::OrderedKeys(stored, "")) {
    const Value& child = stored[key];
    if (!child.is_object()) return std::nullopt;
    rows.push_back(rtdb::Export(child));
  }
  return rows;
}

}  // namespace

AddScoreOutcome AddScoreTransaction(const rtdb::MutableData& current, const std::string& name,
                                    int32_t score, const std::string& username,
                                    int32_t maxScoreShow) {
  std::optional<std::vector<Value>> board = BoardOf(current);
  if (!board) {
    return Failed(
        "the leaderboard node is neither a list of rows nor a map of rows; submission "
        "aborted and the node left as it is");
  }
  std::vector<std::optional<Leaderboard>> rows;
  rows.reserve(board->size());
  for (const Value& element : *board) rows.push_back(ReadBoardRow(element).row);

  BoardStep step = ApplyBest(rows, username, score, maxScoreShow);
  if (step.outcome == BoardStep::Outcome::Fault) return Failed(std::move(step.reason));
  if (step.outcome == BoardStep::Outcome::Refused) return Refused(std::move(step.reason));
  std::vector<Value> list;
  list.reserve(step.kept.size() + 1);
  for (size_t i : step.kept) list.push_back(std::move((*board)[i]));
  list.push_back(Value{{"name", name}, {"score", score}});
  return AddScoreOutcome{rtdb::TransactionResult::Success(Value(std::move(list))), ""};
}
