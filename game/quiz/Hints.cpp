// The hint table and each hint's action on the round.
#include "game/quiz/Hints.h"

#include <cassert>

#include "game/localisation/KeyText.h"
#include "game/templates/Style.h"

namespace quiz {
namespace {

// Takes a wrong tile not taken before, at random; nothing to do once every wrong tile is gone.
std::optional<std::string> RemoveLetter(Round& round, const Draw& draw) {
  if (!round.CanRemoveLetter()) return std::nullopt;
  const int32_t t = round.RandomRemoveLetter(draw);
  round.RemoveLetter(t);
  return "guessAnswerIndex " + std::to_string(t);
}

// Fills the first empty slot with its answer letter, even behind wrong letters; nothing to do on
// a full row.
std::optional<std::string> HintALetter(Round& round, const Draw&) {
  const int32_t i = round.FirstEmptySlot();
  if (i < 0 || static_cast<size_t>(i) >= round.Length() ||
      static_cast<size_t>(i) >= round.IndexAnswers().size() ||
      static_cast<size_t>(i) >= SavedRound::MAX_TILES)
    return std::nullopt;
  round.RevealSlot(static_cast<size_t>(i));
  return std::string();
}

// Writes the whole answer into the row.
std::optional<std::string> SolvedQuiz(Round& round, const Draw&) {
  round.FillAnswer();
  return std::string();
}

const std::string REFUSAL_LOG = "coin not enough";

}  // namespace

const std::vector<Hint>& Hints() {
  // Built on first use: the colours are other files' constants.
  static const std::vector<Hint> hints = {
      {HintId::RemoveLetter, "BtnRemoveLetter", Const::VALUE_HINT_REMOVE_LETTER, "UI/bomb",
       style::RED, RemoveLetter, HintCharge::SavesRound, false, GPGSManager::HintKind::RemoveLetter,
       REFUSAL_LOG, KeyText::COIN_MISSING, KeyText::COINS_MISSING},
      {HintId::RevealLetter, "BtnHintLetter", Const::VALUE_HINT_A_LETTER, "UI/hint",
       style::SECONDARY, HintALetter, HintCharge::SavesRound, true,
       GPGSManager::HintKind::RevealLetter, REFUSAL_LOG, KeyText::COIN_MISSING,
       KeyText::COINS_MISSING},
      {HintId::SolveQuiz, "BtnSolveQuiz", Const::VALUE_SOLVED_QUIZ, "UI/bulb", style::PURPLE,
       SolvedQuiz, HintCharge::InTheWin, true, GPGSManager::HintKind::SolveQuiz, REFUSAL_LOG,
       KeyText::COIN_MISSING, KeyText::COINS_MISSING},
  };
  return hints;
}

const Hint& HintById(HintId id) {
  for (const Hint& hint : Hints())
    if (hint.id == id) return hint;
  assert(false && "Every HintId needs its row in the hint table (game/quiz/Hints.cpp)");
  return Hints().front();
}

}  // namespace quiz
