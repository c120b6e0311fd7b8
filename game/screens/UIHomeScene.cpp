#include "game/screens/UIHomeScene.h"

#include <cstdint>
#include <limits>
#include <string>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/audio/SoundManager.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/quiz/UIGameScene.h"
#include "game/screens/Helper.h"
#include "game/screens/UIMyWords.h"
#include "game/services/GPGSManager.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/state/Progress.h"
#include "game/state/SaveNotice.h"
#include "game/templates/Style.h"

namespace {

void Click() { Game::instance()->GetSoundManager()->PlayAudioClip(SoundType::CLICK); }

bool g_developerKeys = false;

// The review pill's face when nothing is due.
const eng::Color REVIEW_NONE = eng::Color::Rgb255(0x7B, 0x87, 0x94);

// stored + amount, held to the 32-bit range: a developer key pressed often must not wrap the
// balance or the index into negative numbers.
int32_t AddClamped(int32_t stored, int32_t amount) {
  const int64_t sum = static_cast<int64_t>(stored) + amount;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(sum);
}

}  // namespace

void UIHomeScene::Start() {
  Game* game = Game::instance();
  if (!game->GetIsSoundInit()) game->GetSoundManager()->Init();
  // Tested and written in one transaction: two windows starting together grant them once.
  progress::GrantStarterCoins(GetWorld().Prefs());
  // Before anything reads the word records: a store from before them is counted once.
  progress::StartSession(GetWorld().Prefs());
  ShowProgress();
  // The services started with the process; a leaderboard that could not (offline, or its check
  // failed) is tried again with every load of this screen.
  Services::OnHomeLoaded(GetWorld());
}

void UIHomeScene::RefreshBalance() {
  eng::World& world = GetWorld();
  if (world.FrameCount() % progress::BALANCE_REREAD_FRAMES != 0) return;
  eng::IPrefs& prefs = world.Prefs();
  const std::string coins = "X" + std::to_string(prefs.GetInt(Const::KEY_COIN_AMOUNT));
  if (_TxtHomeCoins && _TxtHomeCoins->text != coins) _TxtHomeCoins->text = coins;
  progress::TellIfUnsaved(prefs);
}

void UIHomeScene::ShowProgress() {
  eng::IPrefs& prefs = GetWorld().Prefs();
  if (_TxtHomeCoins)
    _TxtHomeCoins->text = "X" + std::to_string(prefs.GetInt(Const::KEY_COIN_AMOUNT));
  // The word Play starts on: the saved one, or the first once the whole list has been won.
  const int32_t count = Game::instance()->_DBWord.Count();
  int32_t index = progress::SavedQuizIndex(prefs);
  if (index + 1 >= count && prefs.GetInt(Const::KEY_QUIZ_COMPLETE) != 0) index = 0;
  if (_TxtHomeWord)
    GameText::ApplyText(
        GameText::Format(KeyText::HOME_WORD, {std::to_string(index + 1), std::to_string(count)}),
        _TxtHomeWord.Get());
  const progress::Learning learning = progress::ReadLearning(prefs);
  if (_TxtReview)
    GameText::ApplyText(
        GameText::Format(KeyText::HOME_REVIEW, {std::to_string(learning.due.size())}),
        _TxtReview.Get());
  // Nothing due: the pill stays (it says when there is nothing to review) in a quieter colour.
  if (_BtnReview)
    if (eng::Image* face = style::FaceOf(_BtnReview.Get()))
      face->color = learning.due.empty() ? REVIEW_NONE : style::SECONDARY;
  if (_TxtStreak)
    GameText::ApplyText(GameText::Format(KeyText::HOME_STREAK, {std::to_string(learning.streak)}),
                        _TxtStreak.Get());
}

void UIHomeScene::SetDeveloperKeys(bool on) {
  if (on && !g_developerKeys)
    eng::Log::Info("[home] the developer keys are on: A, S, D and F edit the saved progress");
  g_developerKeys = on;
}

bool UIHomeScene::DeveloperKeys() { return g_developerKeys; }

void UIHomeScene::Update() {
  RefreshBalance();
  if (g_developerKeys) PollDeveloperKeys();
  // Enter presses Play, unless a panel covers it.
  eng::World& world = GetWorld();
  if (world.GetKeyDown(eng::Key::Return))
    if (eng::Object* play = world.Find("BtnPlay")) {
      world.Layout();
      if (world.HitTest(play->CanvasRect().Centre()) == play->GetComponent<eng::Button>())
        OnClickPlay();
    }
}

// In this order, so several keys of one frame act one after the other.
void UIHomeScene::PollDeveloperKeys() {
  eng::World& world = GetWorld();
  eng::IPrefs& prefs = world.Prefs();
  if (world.GetKeyDown(eng::Key::A)) {
    prefs.DeleteKey(Const::KEY_QUIZ_INDEX);
    eng::Log::Info("Delete Quiz Index");
  }
  if (world.GetKeyDown(eng::Key::S)) {
    const int32_t coins = AddClamped(prefs.GetInt(Const::KEY_COIN_AMOUNT), 100);
    prefs.SetInt(Const::KEY_COIN_AMOUNT, coins);
    eng::Log::Info("Coin " + std::to_string(coins));
  }
  if (world.GetKeyDown(eng::Key::D)) {
    const int32_t index = AddClamped(prefs.GetInt(Const::KEY_QUIZ_INDEX), 10);
    prefs.SetInt(Const::KEY_QUIZ_INDEX, index);
    eng::Log::Info("Index " + std::to_string(index));
  }
  if (world.GetKeyDown(eng::Key::F)) {
    prefs.DeleteAll();
    eng::Log::Info("Delete All");
  }
  for (eng::Key k : {eng::Key::A, eng::Key::S, eng::Key::D, eng::Key::F})
    if (world.GetKeyDown(k)) {
      ShowProgress();
      break;
    }
}

void UIHomeScene::OnClickPlay() {
  Click();
  const int32_t count = static_cast<int32_t>(Game::instance()->_DBWord._DB.size());
  eng::Log::Info("words count " + std::to_string(count));
  // The list starts again only once its last word has been won; otherwise the saved word plays.
  if (progress::RestartListIfComplete(GetWorld().Prefs())) eng::Log::Info("Reset Game");
  GetWorld().LoadScreen(Const::SCENE_GAME);
}

void UIHomeScene::OnClickSettings() {
  Click();
  Helper::InstantiatePrefab(Const::PREFAB_PATH_UI_SETTINGS, Const::PREFAB_NAME_UI_SETTINGS);
}

void UIHomeScene::OnClickFirebaseLeaderboard() {
  Click();
  if (GetWorld().GetReachability() == eng::Reachability::NotReachable) {
    Helper::PopUp("Please check internet connection!");
    return;
  }
  eng::Log::Info("OnClickFirebaseLeaderboard");
  if (Services::Board().GetState() == ScoreBoard::State::Open) {
    eng::Log::Info("firebase init");
    Helper::InstantiatePrefab(Const::PREFAB_PATH_UI_LEADERBOARD, Const::PREFAB_NAME_UI_LEADERBOARD);
  }
}

void UIHomeScene::OnClickAchievement() {
  Click();
  GPGSManager::Shared().ShowAchievementUI();
}

void UIHomeScene::OnClickLeaderboard() {
  Click();
  GPGSManager::Shared().ShowLeaderboardUI();
}

void UIHomeScene::OnClickRateUs() {
  Click();
  Helper::RateUs();
}

void UIHomeScene::OnClickMoreGames() {
  Click();
  Helper::OpenLink(Const::URL_MORE_GAMES_AOS());
}

void UIHomeScene::OnClickMoreApps() {
  Click();
  if (!Game::instance()->_MoreApps) {
    eng::Log::Info("more apps not loaded yet");
    return;
  }
  Helper::InstantiatePrefab(Const::PREFAB_PATH_UI_MORE_APPS, Const::PREFAB_NAME_UI_MORE_APPS);
}

void UIHomeScene::OnClickMyWords() {
  Click();
  UIMyWords::Open(false);
}

void UIHomeScene::OnClickReview() {
  Click();
  // The due words as review rounds; with none due, My words says so.
  if (!UIGameScene::OpenReview(GetWorld())) UIMyWords::Open(true);
}

void UIHomeScene::OnClickExit() { GetWorld().Quit(); }
