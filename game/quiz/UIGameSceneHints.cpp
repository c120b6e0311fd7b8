// Coins and the three paid hints. The balance lives only in the preference store: every check
// and every change reads it fresh and writes it back at once, then refreshes the coin label.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "game/quiz/QuizSound.h"
#include "game/quiz/UIBlock.h"
#include "game/quiz/UIGameScene.h"
#include "game/services/GPGSManager.h"
#include "game/state/Const.h"

void UIGameScene::SetCoinUI(int32_t coin) {
  if (_TxtCoin) _TxtCoin->text = "X" + std::to_string(coin);
  ShowPriceTags(coin);
}

int32_t UIGameScene::AddCoins(int32_t amount) {
  assert(amount >= 0 && "AddCoins pays rewards; hints take coins through Charge");
  eng::IPrefs& prefs = GetWorld().Prefs();
  const int64_t sum = static_cast<int64_t>(prefs.GetInt(Const::KEY_COIN_AMOUNT)) + amount;
  const int32_t coins =
      static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
  prefs.SetInt(Const::KEY_COIN_AMOUNT, coins);
  return coins;
}

void UIGameScene::Charge(int32_t price) {
  eng::IPrefs& prefs = GetWorld().Prefs();
  // CanAfford checked balance >= price >= 0, so the difference cannot leave the 32-bit range.
  const int32_t coins = prefs.GetInt(Const::KEY_COIN_AMOUNT) - price;
  prefs.SetInt(Const::KEY_COIN_AMOUNT, coins);
  SetCoinUI(coins);
}

bool UIGameScene::CanAfford(int32_t price) {
  const int32_t coins = GetWorld().Prefs().GetInt(Const::KEY_COIN_AMOUNT);
  if (coins >= price) return true;
  eng::Log::Info("coin not enough");
  // 64-bit: a damaged store may hold a very negative balance.
  const int64_t missing = static_cast<int64_t>(price) - coins;
  ShowCoinsMissing(static_cast<int32_t>(std::min<int64_t>(missing, INT32_MAX)));
  return false;
}

void UIGameScene::OnClickBomb() {
  PlayQuizSound(SoundType::CLICK);
  if (_IsGameEnd || !CanAfford(Const::VALUE_HINT_REMOVE_LETTER)) return;
  RemoveLetter();
}

void UIGameScene::OnClickHint() {
  PlayQuizSound(SoundType::CLICK);
  if (_IsGameEnd || !CanAfford(Const::VALUE_HINT_A_LETTER)) return;
  HintALetter();
}

void UIGameScene::OnClickLightBulb() {
  PlayQuizSound(SoundType::CLICK);
  if (_IsGameEnd || !CanAfford(Const::VALUE_SOLVED_QUIZ)) return;
  SolvedQuiz();
}

void UIGameScene::RemoveLetter() {
  const int32_t n = _GuessAnswer ? static_cast<int32_t>(_GuessAnswer->ChildCount()) : 0;
  const int32_t length = static_cast<int32_t>(CurrentAnswer().size());
  // Every wrong letter gone already (or a round that could not be built): no charge.
  if (_CountRemoveLetter >= n - length || static_cast<int32_t>(_IndexAnswers.size()) != n) return;
  const int32_t t = RandomRemoveLetter();
  eng::Log::Info("guessAnswerIndex " + std::to_string(t));
  _IndexRemoveLetter[static_cast<size_t>(_CountRemoveLetter)] = t;
  ++_CountRemoveLetter;
  eng::Object* tile = _GuessAnswer->Child(static_cast<size_t>(t));
  if (tile->ShownSelf())
    tile->SetShown(false);
  else
    RemoveLetterFromBlocks(length, t);  // the letter sits in a slot; it goes for good
  Charge(Const::VALUE_HINT_REMOVE_LETTER);
  GPGSManager::OnHintUsed(GPGSManager::HintKind::RemoveLetter);
}

int32_t UIGameScene::RandomRemoveLetter() {
  const int32_t length = static_cast<int32_t>(CurrentAnswer().size());
  const int32_t n = static_cast<int32_t>(_IndexAnswers.size());
  int32_t t;
  do {
    t = _IndexAnswers[static_cast<size_t>(GetWorld().RandomRange(length, n))];
  } while (IsDuplicateIndex(t, _IndexRemoveLetter));
  return t;
}

void UIGameScene::RemoveLetterFromBlocks(int32_t count, int32_t index) {
  for (int32_t i = 0; i < count; ++i) {
    UIBlock* block = BlockAt(i);
    if (block && block->_IndexBtnGuessAnswer == index) {
      block->ResetBlock();
      return;
    }
  }
}

void UIGameScene::HintALetter() {
  const int32_t i = FirstEmptySlot();
  const std::u16string answer = CurrentAnswer();
  if (i >= 0 && static_cast<size_t>(i) < answer.size() &&
      static_cast<size_t>(i) < _IndexAnswers.size()) {
    eng::Object* slot = _Blocks->Child(static_cast<size_t>(i));
    if (eng::Label* label = LabelOf(slot))
      label->text = eng::ToUtf8(answer.substr(static_cast<size_t>(i), 1));
    const int32_t tile = _IndexAnswers[static_cast<size_t>(i)];
    if (UIBlock* block = slot->GetComponent<UIBlock>()) {
      block->_IndexBtnGuessAnswer = tile;
      block->MarkGiven(true);
    }
    if (tile >= 0 && _GuessAnswer && static_cast<size_t>(tile) < _GuessAnswer->ChildCount())
      _GuessAnswer->Child(static_cast<size_t>(tile))->SetShown(false);
    Charge(Const::VALUE_HINT_A_LETTER);
    GPGSManager::OnHintUsed(GPGSManager::HintKind::RevealLetter);
  }
  // Also on a full row: a wrong one flashes again, free of charge.
  CheckGameEnd();
}

void UIGameScene::SolvedQuiz() {
  const std::u16string answer = CurrentAnswer();
  if (eng::Object* blocks = _Blocks.Get()) {
    for (size_t i = 0; i < blocks->ChildCount() && i < answer.size(); ++i)
      if (eng::Label* label = LabelOf(blocks->Child(i)))
        label->text = eng::ToUtf8(answer.substr(i, 1));
  }
  Charge(Const::VALUE_SOLVED_QUIZ);
  GPGSManager::OnHintUsed(GPGSManager::HintKind::SolveQuiz);
  CheckGameEnd();
}
