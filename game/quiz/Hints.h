#pragma once
// The paid hints, one row each: what the button is called and shows, what the hint costs, what
// it does to the round, how its price is taken, which achievement it counts for and what a
// refusal says. The quiz screen builds the hint buttons and their price tags from this table and
// runs every press through it; adding a hint is one row plus its action.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "game/quiz/Round.h"
#include "game/services/GPGSManager.h"

namespace quiz {

enum class HintId {
  RemoveLetter,
  RevealLetter,
  SolveQuiz,
};

// How a hint's price is taken: with the round it leaves saved (so a paid round comes back as it
// was paid for), or in the transaction of the win it makes (a solve is never paid without its win).
enum class HintCharge {
  SavesRound,
  InTheWin,
};

// What a hint does to the round: nullopt when it has nothing to do (no charge); otherwise the
// round is changed and the result is a line to log once the price is taken ("" for none). It runs
// on a copy that replaces the round only once the store has taken the price.
using HintAction = std::optional<std::string> (*)(Round& round, const Draw& draw);

struct Hint {
  HintId id;
  std::string button;  // the button's object name on the quiz screen
  int32_t price;
  std::string icon;  // picture path
  eng::Color colour;
  HintAction action;
  HintCharge charge;
  // The row is checked after the hint (also when it had nothing to do and the balance covers
  // its price): a right row wins, a wrong one flashes.
  bool checksRow;
  GPGSManager::HintKind achievement;
  // A balance below the price: the log line, and the toast's text key for one coin missing and
  // for more ({0}: how many).
  std::string refusalLog;
  std::string missingOne, missingMany;
};

// Every hint, in the order of their buttons, left to right.
const std::vector<Hint>& Hints();
const Hint& HintById(HintId id);

}  // namespace quiz
