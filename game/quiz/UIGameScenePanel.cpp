// The quiz screen's labels and its buttons outside the hints: back (also the Escape key), next,
// share and rate on the end-of-round panel. The share and rate rewards are paid once, guarded by
// their saved flags, each read, paid and set in one transaction.
#include <string>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/quiz/QuizSound.h"
#include "game/quiz/UIGameScene.h"
#include "game/screens/Helper.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

void UIGameScene::SetLanguage() {
  // Each fixed label of the panel and the text key it shows.
  static const struct {
    const char* key;
    const char* label;
  } LABELS[] = {
      {"key_free_coins_watch_video", "TxtFreeCoinsWatchVideo"},
      {"key_watch_video", "TxtBtnWatch"},
      {"key_next", "TxtBtnNext"},
      {"key_game_conplete", "TxtGameComplete"},
      {"key_back", "TxtBtnBack"},
      {"key_rate_us", "TxtBtnRateUsGameComplete"},
      {"key_free_coins_rate_us", "TxtFreeCoinRateUs"},
      {"key_rate_us", "TxtBtnRateUs"},
      {"key_next", "TxtNextRateUs"},
      {"key_free_coins_share", "TxtFreeCoinShare"},
      {"key_share", "TxtBtnShare"},
      {"key_next", "TxtBtnShareNext"},
  };
  DBLanguage& texts = Game::instance()->_DBLanguage;
  for (const auto& row : LABELS) {
    eng::Object* o = GetObject().FindDescendant(row.label);
    if (!o) eng::Log::Error(std::string("[quiz] the quiz screen has no label '") + row.label + "'");
    texts.SetLanguage(row.key, o ? o->GetComponent<eng::Label>() : nullptr);
  }
}

void UIGameScene::OnClickBack() {
  PlayQuizSound(SoundType::CLICK);
  // A running flash ends with the screen. A win has already saved the next index, and a round
  // with a paid hint was saved with its charge, so it comes back as it was paid for.
  GetWorld().LoadScreen(Const::SCENE_HOME);
}

void UIGameScene::OnClickNext() {
  PlayQuizSound(SoundType::CLICK);
  NextGame();
}

void UIGameScene::OnClickShare() {
  PlayQuizSound(SoundType::CLICK);
  SetCoinUI(progress::PayShareReward(GetWorld().Prefs()).coins);
  ShareWord();  // the word on the card, before the next round replaces it
  NextGame();
}

void UIGameScene::OnClickFreeShare() { PlayQuizSound(SoundType::CLICK); }

void UIGameScene::OnClickRateUs() {
  PlayQuizSound(SoundType::CLICK);
  Helper::RateUs();
  SetCoinUI(progress::PayRateReward(GetWorld().Prefs()).coins);
  NextGame();
}
