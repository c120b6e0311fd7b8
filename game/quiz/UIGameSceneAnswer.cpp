// Letter entry and the answer check on screen: a tile press places its letter, a slot press gives
// it back; a full wrong row flashes red, then dark grey; a right row wins the round and shows the
// end-of-round panel. The win's values (index, best, coins, the saved round deleted) are one store
// transaction.
#include <string>

#include "engine/Sequence.h"
#include "engine/World.h"
#include "game/quiz/QuizSound.h"
#include "game/quiz/UIGameScene.h"
#include "game/services/GPGSManager.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/state/Progress.h"

namespace {
const eng::Color FLASH_WRONG = eng::Color::Rgb255(255, 0, 0);
const eng::Color FLASH_REST = eng::Color::Rgb255(50, 50, 50);
constexpr float FLASH_SECONDS = 0.5f;

void Show(const eng::Handle<eng::Object>& o, bool shown) {
  if (eng::Object* p = o.Get()) p->SetShown(shown);
}
}  // namespace

void UIGameScene::PressTile(size_t tile) {
  // The full row decides, not the win: after a win the tile area is hidden anyway.
  if (_Round.Place(tile) < 0) return;
  ShowRound();
  CheckGameEnd();
}

void UIGameScene::PressSlot(size_t slot) {
  _Round.Empty(slot);
  ShowRound();
}

void UIGameScene::CheckGameEnd() {
  switch (_Round.CheckRow()) {
    case quiz::RowCheck::NotFull:
      return;
    case quiz::RowCheck::Wrong:
      ChangeAlphabetsColorForSeconds();
      return;
    case quiz::RowCheck::Right:
      break;
  }
  progress::WinResult win;
  if (SaveWin(0, win)) ShowWin(win);
}

bool UIGameScene::SaveWin(int32_t price, progress::WinResult& win) {
  eng::IPrefs& prefs = GetWorld().Prefs();
  win = Reviewing() ? progress::SaveReview(prefs, Index(), _Round.Play(), price)
                    : progress::SaveWin(prefs, Index(), price, _Round.Play(), quiz::Round::WIN_PAY);
  if (win.refused) return false;
  _Round.MarkWon();
  ShowRound();
  return true;
}

void UIGameScene::ShowWin(const progress::WinResult& win) {
  PlayQuizSound(SoundType::CROWD_APPLAUSE);
  Show(_GuessAnswer, false);
  // The panel appears once the solved row has been held on screen (HoldSolvedRow).
  SetWordCard();

  eng::IPrefs& prefs = GetWorld().Prefs();
  // A review round of the last word goes on like any other; only the list's last word ends it.
  if (Reviewing() || Index() + 1 < Game::instance()->_DBWord.Count()) {
    Show(_GameEndComplete, false);
    Show(_GameEndRateUs, false);
    if (ads::Placement().IsReady(PLACEMENT_REWARDED_VIDEO)) {
      Show(_GameEndWatchVideo, true);
      if (eng::Object* watch = _BtnWatchVideo.Get())
        if (auto* button = watch->GetComponent<eng::Button>()) button->interactable = true;
      Show(_GameEndShare, false);
      const int32_t reward = prefs.GetInt(Const::KEY_ALREADY_WATCH_VIDEO) != 0
                                 ? Const::VALUE_REWARD_WATCH_VIDEO
                                 : Const::VALUE_REWARD_FIRST_WATCH_VIDEO;
      if (_TxtWatchVideoCoins) _TxtWatchVideoCoins->text = "X " + std::to_string(reward);
    } else {
      Show(_GameEndWatchVideo, false);
      Show(_GameEndShare, true);
      const bool shared = prefs.GetInt(Const::KEY_ALREADY_SHARE) != 0;
      Show(_GOShareTitle, !shared);
      Show(_GOShareCoins, !shared);
      if (!shared && _TxtShareCoins)
        _TxtShareCoins->text = "X " + std::to_string(Const::VALUE_REWARD_FIRST_SHARE);
    }
  } else {
    // The last word: the saved index stays on it; Play starts the list again.
    Show(_GameEndComplete, true);
    Show(_GameEndWatchVideo, false);
    Show(_GameEndRateUs, false);
    Show(_GameEndShare, false);
  }
  SetCoinUI(win.coins);
  HoldSolvedRow();
  // A review moves neither the best nor the words solved: nothing new to report.
  if (!Reviewing()) ReportWin(Index(), win);
}

void UIGameScene::ReportWin(int32_t index, const progress::WinResult& win) {
  // The platform board hears of every solved word; the online board gets the player's best, so
  // replaying the list never lowers their row.
  GPGSManager::OnWordSolved(index);
  Services::Board().SubmitBest(win.best);
}

void UIGameScene::ChangeAlphabetsColorForSeconds() {
  // Each wrong row runs its own sequence; a running one is neither stopped nor restarted. The
  // sequence ends with this screen, so `this` outlives every step.
  ShakeRow();
  GetWorld().StartSequence(this, eng::Sequence()
                                     .Then([this] { ChangeAlphabetsColor(FLASH_WRONG); })
                                     .Wait(FLASH_SECONDS)
                                     .Then([this] { ChangeAlphabetsColor(FLASH_REST); }));
}

void UIGameScene::ChangeAlphabetsColor(eng::Color color) {
  eng::Object* blocks = _Blocks.Get();
  if (!blocks) return;
  for (size_t i = 0; i < blocks->ChildCount(); ++i)
    if (eng::Label* label = LabelOf(blocks->Child(i))) label->color = color;
}
