#pragma once
// The tree database's update step of a leaderboard submission: from the node's current value, the
// submission's own name and score and the signed-in player's name, the new list to write, or an
// abort. The board's rule is BoardRule.h's ApplyBest; this step reads the node's rows for it and
// writes back what it keeps. Pure, so the database client may run it on any thread, as often as
// it likes.
#include <cstdint>
#include <string>

#include "clients/rtdb/Snapshot.h"
#include "game/services/BoardRule.h"

struct AddScoreOutcome {
  // Success with the new list, or an abort whose reason says why (an ordinary one: the player's
  // row already holds as much, or the score is below the full board's lowest).
  rtdb::TransactionResult result = rtdb::TransactionResult::Abort();
  // Why the step could not work on what is stored (a node that is no list of rows, a full board
  // of rows none of which can be read); empty for success and for the ordinary aborts.
  std::string error;
};

// The board is every row of the node: a list's elements in position order, or the children of a
// map whose children are all maps in key order (a row added under a push key). Rows are read by
// ReadBoardRow (BoardRow.h); what cannot be read is kept where it is. ApplyBest decides (one row
// per name, never lowered; a full board's lowest readable row makes room); its refusal is an
// ordinary abort, its fault an abort with `error` set. The kept rows are written as a list,
// then the new row {name, score}.
// - an absent node becomes a one-row list; any other node (a number, a map holding something that
//   is not a map) is not replaced: the step aborts with `error` set.
// The list written is at most the rows read plus the new one.
AddScoreOutcome AddScoreTransaction(const rtdb::MutableData& current, const std::string& name,
                                    int32_t score, const std::string& username,
                                    int32_t maxScoreShow = LEADERBOARD_MAX_SCORE_SHOW);
