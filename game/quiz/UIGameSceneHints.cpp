// Coins and the paid hints on screen. The balance lives only in the preference store: a hint's
// price is checked against the stored balance and taken in one transaction with the round it
// leaves (saved, so that a paid round comes back as it was) or with the win it makes; then the
// coin label shows the result. What each hint does is its row of the hint table.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/quiz/QuizSound.h"
#include "game/quiz/UIGameScene.h"
#include "game/services/GPGSManager.h"
#include "game/state/Const.h"
#include "game/state/SaveNotice.h"

void UIGameScene::SetCoinUI(int32_t coin) {
  if (_TxtCoin) _TxtCoin->text = "X" + std::to_string(coin);
  ShowPriceTags(coin);
}

bool UIGameScene::RefuseIfShort(const quiz::Hint& hint) {
  const int32_t coins = GetWorld().Prefs().GetInt(Const::KEY_COIN_AMOUNT);
  if (coins >= hint.price) return false;
  RefuseHint(hint, coins);
  return true;
}

void UIGameScene::RefuseHint(const quiz::Hint& hint, int32_t coins) {
  eng::Log::Info(hint.refusalLog);
  SetCoinUI(coins);  // the label may show a balance another window has spent since
  // 64-bit: a damaged store may hold a very negative balance.
  const int64_t missing = static_cast<int64_t>(hint.price) - coins;
  ShowCoinsMissing(hint, static_cast<int32_t>(std::min<int64_t>(missing, INT32_MAX)));
}

void UIGameScene::RefreshBalance() {
  eng::World& world = GetWorld();
  if (world.FrameCount() % progress::BALANCE_REREAD_FRAMES != 0) return;
  eng::IPrefs& prefs = world.Prefs();
  const int32_t coins = prefs.GetInt(Const::KEY_COIN_AMOUNT);
  if (_TxtCoin && _TxtCoin->text != "X" + std::to_string(coins)) SetCoinUI(coins);
  progress::TellIfUnsaved(prefs);
}

void UIGameScene::PressHint(quiz::HintId id) {
  PlayQuizSound(SoundType::CLICK);
  if (_Round.Won()) return;
  const quiz::Hint& hint = quiz::HintById(id);
  eng::World& world = GetWorld();
  // The hint acts on a copy, which becomes the round once the store has taken the price.
  quiz::Round after = _Round;
  const std::optional<std::string> note =
      hint.action(after, [&world](int32_t lo, int32_t hi) { return world.RandomRange(lo, hi); });
  if (!note) {
    // Nothing to do: no charge, though a balance below the price is still told first.
    if (!RefuseIfShort(hint) && hint.checksRow) CheckGameEnd();
    return;
  }
  if (hint.charge == quiz::HintCharge::InTheWin) {
    const quiz::Round before = _Round;
    _Round = std::move(after);
    progress::WinResult win;
    if (_Round.Check() != quiz::RowCheck::Right || !SaveWin(hint.price, win)) {
      _Round = before;
      if (win.refused) RefuseHint(hint, win.coins);
      return;
    }
    ReportHint(hint);
    ShowWin(win);
    return;
  }
  // A review round is not the list's round paid for: the list's saved round stays as it is.
  const progress::HintResult paid =
      progress::PayHint(world.Prefs(), hint.price,
                        Reviewing() ? std::nullopt : std::optional<SavedRound>(after.Saved()));
  if (paid.outcome == progress::HintOutcome::Refused) return RefuseHint(hint, paid.coins);
  after.PaidHint();
  if (!note->empty()) eng::Log::Info(*note);
  _Round = std::move(after);
  ShowRound();
  SetCoinUI(paid.coins);
  ReportHint(hint);
  // A hint that fills a slot may complete the row: a right one wins, a wrong one flashes (also
  // again, free of charge, when there was nothing left to fill).
  if (hint.checksRow) CheckGameEnd();
}

void UIGameScene::ReportHint(const quiz::Hint& hint) { GPGSManager::OnHintUsed(hint.achievement); }
