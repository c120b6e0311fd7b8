// The answer check: a full row is compared with the word's answer letter by letter; a wrong row
// flashes red, then dark grey; a right row wins the round and shows the end-of-round panel. The
// win's values (index, best, coins, the saved round deleted) are one store transaction.
#include <string>

#include "engine/Sequence.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "game/quiz/QuizSound.h"
#include "game/quiz/UIBlock.h"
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

UIBlock* UIGameScene::BlockAt(int32_t i) const {
  eng::Object* blocks = _Blocks.Get();
  if (!blocks || i < 0 || static_cast<size_t>(i) >= blocks->ChildCount()) return nullptr;
  return blocks->Child(static_cast<size_t>(i))->GetComponent<UIBlock>();
}

int32_t UIGameScene::FirstEmptySlot() const {
  eng::Object* blocks = _Blocks.Get();
  if (!blocks) return -1;
  for (size_t i = 0; i < blocks->ChildCount(); ++i) {
    eng::Label* label = LabelOf(blocks->Child(i));
    if (label && label->text.empty()) return static_cast<int32_t>(i);
  }
  return -1;
}

bool UIGameScene::IsGameEnd() { return FirstEmptySlot() == -1; }

bool UIGameScene::IsRightAnswer() {
  const std::u16string answer = CurrentAnswer();
  eng::Object* blocks = _Blocks.Get();
  if (!blocks) return answer.empty();
  for (size_t i = 0; i < blocks->ChildCount(); ++i) {
    // Letters are single 16-bit code units; a slot beyond the answer can never be right.
    if (i >= answer.size()) return false;
    eng::Label* label = LabelOf(blocks->Child(i));
    if (!label || eng::ToUtf16(label->text) != answer.substr(i, 1)) return false;
  }
  return true;
}

void UIGameScene::CheckGameEnd() {
  if (!IsGameEnd()) return;
  if (!IsRightAnswer()) {
    ChangeAlphabetsColorForSeconds();
    return;
  }
  ShowWin(progress::SaveWin(GetWorld().Prefs(), _Index));
}

void UIGameScene::ShowWin(const progress::WinResult& win) {
  PlayQuizSound(SoundType::CROWD_APPLAUSE);
  Show(_GuessAnswer, false);
  // The panel appears once the solved row has been held on screen (HoldSolvedRow).
  _IsGameEnd = true;
  SetWordCard();

  eng::IPrefs& prefs = GetWorld().Prefs();
  if (_Index + 1 < Game::instance()->_DBWord.Count()) {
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
  // The platform board hears of every solved word; the online board gets the player's best, so
  // replaying the list never lowers their row.
  GPGSManager::OnWordSolved(_Index);
  Services::Board().SubmitBest(win.best);
}

void UIGameScene::ChangeAlphabetsColorForSeconds() {
  // Each wrong row runs its own sequence; a running one is neither stopped nor restarted. The
  // sequence ends with this controller, so `this` outlives every step.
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
