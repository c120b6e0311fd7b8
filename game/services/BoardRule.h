#pragma once
// The board's update rule, the same whichever service keeps the rows: one row per name, never
// lowered, and rows the game cannot read kept where they are. Pure: it reads only its arguments,
// so a database client may run it on any thread, as often as it likes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/services/Leaderboard.h"

// Size bound of the board.
constexpr int32_t LEADERBOARD_MAX_SCORE_SHOW = 25;

struct BoardStep {
  enum class Outcome {
    Write,    // keep the rows at `kept` (stored positions, in order) and add the new row after them
    Refused,  // an ordinary refusal: nothing is written; `reason` says why
    Fault,    // the stored rows give the rule nothing to work on; `reason` says why
  };
  Outcome outcome = Outcome::Refused;
  std::vector<size_t> kept;
  std::string reason;
};

// `rows` are the stored rows in board order, each read (nullopt: a row the game cannot read).
// The player's rows are the readable rows named `username` ("Anonymous" when not signed in):
// - when one holds `score` or more, Refused; otherwise they all go and the new row is added, so a
//   name has one row and it never goes down;
// - without a row of the player's: below `maxRows` rows the new row is added; at or above it the
//   first of the lowest readable rows makes room when `score` is at least as high (Refused when
//   lower, Fault when no row can be read);
// - every unreadable row is kept, so what is written is at most the rows read plus the new one.
BoardStep ApplyBest(const std::vector<std::optional<Leaderboard>>& rows,
                    const std::string& username, int32_t score,
                    int32_t maxRows = LEADERBOARD_MAX_SCORE_SHOW);
