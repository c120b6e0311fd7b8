#pragma once
// The update step of a leaderboard submission: from the node's current value, the submission's own
// name and score and the signed-in player's name, the new list to write, or an abort. Pure: it
// reads only its arguments, so the database client may run it on any thread, as often as it likes.
#include <cstdint>
#include <string>

#include "clients/rtdb/Snapshot.h"

// Size bound of the leaderboard list.
constexpr int32_t LEADERBOARD_MAX_SCORE_SHOW = 25;

struct AddScoreOutcome {
  rtdb::TransactionResult result = rtdb::TransactionResult::Abort();
  // Why the step failed on bad stored data (an entry without a text "name", an unreadable
  // "score"); empty for success and for the ordinary abort of a score too low to enter.
  std::string error;
};

// The node is kept a list of entries {"name", "score"}:
// - not a list (absent, a number, a map under other keys): it becomes a one-entry list;
// - fewer than `maxScoreShow` entries: the first entry named `username` is replaced (whatever its
//   score); otherwise the new entry is appended;
// - `maxScoreShow` or more: a signed-in player's own entry is replaced only by a higher score;
//   otherwise the first of the lowest entries is replaced when `score` is at least as high, and
//   the submission is aborted when it is lower.
// Elements that are not maps are skipped and kept as they are.
AddScoreOutcome AddScoreTransaction(const rtdb::MutableData& current, const std::string& name,
                                    int32_t score, const std::string& username,
                                    int32_t maxScoreShow = LEADERBOARD_MAX_SCORE_SHOW);
