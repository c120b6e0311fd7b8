// The quiz screen's labels and its buttons outside the hints: back (also the Escape key), next,
// share and rate on the end-of-round panel. The share and rate rewards are paid once, guarded by
// their saved flags, which are written right after the payment.
#include <string>

#include "engine/World.h"
#include "game/quiz/QuizSound.h"
#include "game/quiz/UIGameScene.h"
#include "game/screens/Helper.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

namespace {
// The saved index must have passed this before the rate button pays.
constexpr int32_t RATE_US_MIN_INDEX = 4;
}  // namespace

void UIGameScene::SetLanguage() {
  DBLanguage& texts = Game::instance()->_DBLanguage;
  texts.SetLanguage("key_free_coins_watch_video", _TxtFreeCoinsWatchVideo.Get());
  texts.SetLanguage("key_watch_video", _TxtBtnWatch.Get());
  texts.SetLanguage("key_next", _TxtBtnNext.Get());
  texts.SetLanguage("key_game_conplete", _TxtGameComplete.Get());
  texts.SetLanguage("key_back", _TxtBtnBack.Get());
  texts.SetLanguage("key_rate_us", _TxtBtnRateUsGameComplete.Get());
  texts.SetLanguage("key_free_coins_rate_us", _TxtFreeCoinRateUs.Get());
  texts.SetLanguage("key_rate_us", _TxtBtnRateUs.Get());
  texts.SetLanguage("key_next", _TxtNextRateUs.Get());
  texts.SetLanguage("key_free_coins_share", _TxtFreeCoinShare.Get());
  texts.SetLanguage("key_share", _TxtBtnShare.Get());
  texts.SetLanguage("key_next", _TxtBtnShareNext.Get());
}

void UIGameScene::OnClickBack() {
  PlayQuizSound(SoundType::CLICK);
  // The round and a running flash end with the screen; a win has already saved the next index.
  GetWorld().LoadScreen(Const::SCENE_HOME);
}

void UIGameScene::OnClickNext() {
  PlayQuizSound(SoundType::CLICK);
  NextGame();
}

void UIGameScene::OnClickShare() {
  PlayQuizSound(SoundType::CLICK);
  eng::IPrefs& prefs = GetWorld().Prefs();
  if (prefs.GetInt(Const::KEY_ALREADY_SHARE) == 0) {
    SetCoinUI(AddCoins(Const::VALUE_REWARD_FIRST_SHARE));
    prefs.SetInt(Const::KEY_ALREADY_SHARE, 1);
  }
  ShareWord();  // the word on the card, before the next round replaces it
  NextGame();
}

void UIGameScene::OnClickFreeShare() { PlayQuizSound(SoundType::CLICK); }

void UIGameScene::OnClickRateUs() {
  PlayQuizSound(SoundType::CLICK);
  Helper::RateUs();
  eng::IPrefs& prefs = GetWorld().Prefs();
  // The saved index, which the win has already advanced, not the word on screen.
  if (prefs.GetInt(Const::KEY_QUIZ_INDEX) > RATE_US_MIN_INDEX &&
      prefs.GetInt(Const::KEY_ALREADY_RATE_US) == 0) {
    SetCoinUI(AddCoins(Const::VALUE_REWARD_RATE_US));
    prefs.SetInt(Const::KEY_ALREADY_RATE_US, 1);
  }
  NextGame();
}
