#include "game/services/GPGSManager.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/screens/UIGameServicesOverlay.h"
#include "game/services/GPGSIds.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/state/Progress.h"

namespace {

std::unique_ptr<GPGSManager>& SharedSlot() {
  static std::unique_ptr<GPGSManager> shared;
  return shared;
}
bool g_initialised = false;

std::mutex g_postMutex;
eng::World* g_postWorld = nullptr;

}  // namespace

GPGSManager* GPGSManager::instance() { return g_initialised ? SharedSlot().get() : nullptr; }

GPGSManager& GPGSManager::Shared() {
  if (!SharedSlot()) SharedSlot() = std::make_unique<GPGSManager>();
  return *SharedSlot();
}

void GPGSManager::Start(eng::World& world) {
  {
    std::lock_guard lock(g_postMutex);
    g_postWorld = &world;
  }
  Game* game = Game::instance();
  if (game->GetGPGSInit()) return;
  Shared();
  g_initialised = true;
  Shared().InitializeGPGS();
  Shared().GPGSAuthen();
  // Set at once: the sign-in result comes later, and there is no second attempt.
  game->SetGPGSInit(true);
}

void GPGSManager::InitializeGPGS() {
  auto client = gs::Client();
  client->Initialize();
  client->SetDebugLogging(true);
  client->Activate();
}

void GPGSManager::SignInAs(const std::string& name) {
  // The player chose a name: until the new sign-in answers, nobody is signed in.
  Game::instance()->_Username.Set(Const::VALUE_FIREBASE_LEADERBOARD_USERNAME);
  Game::instance()->_UserId.Set("");
  gs::Client()->SetPlayerName(name);
  Shared().GPGSAuthen();
}

void GPGSManager::GPGSAuthen() {
  std::weak_ptr<gs::IClient> weak = gs::Client();
  gs::Client()->Authenticate([weak](bool success) {
    // On the client's thread. A failed sign-in is silent; the player stays "Anonymous".
    if (!success) return;
    auto client = weak.lock();
    if (!client) return;
    std::string name = client->UserName(), id = client->UserId();
    PostToMain([name, id] {
      Game::instance()->_Username.Set(name);
      Game::instance()->_UserId.Set(id);
      if (eng::World* world = eng::World::CurrentOrNull()) ReportEarned(world->Prefs());
    });
  });
}

void GPGSManager::UnlockAchievement(const std::string& id) {
  gs::Client()->ReportProgress(id, 100.0, [](bool) {});
}

void GPGSManager::AddScoreToLeaderboard(int32_t score, const std::string& leaderboardId) {
  gs::Client()->ReportScore(static_cast<int64_t>(score), leaderboardId, [](bool) {});
}

void GPGSManager::ShowAchievementUI() { gs::Client()->ShowAchievementsUI(); }

void GPGSManager::ShowLeaderboardUI() { gs::Client()->ShowLeaderboardUI(); }

void GPGSManager::UnlockOnce(const std::string& id) {
  if (!_Reported.insert(id).second) return;
  Shared().UnlockAchievement(id);
}

namespace {

const std::string& HintAchievement(GPGSManager::HintKind kind) {
  switch (kind) {
    case GPGSManager::HintKind::RemoveLetter:
      return GPGSIds::achievement_removed;
    case GPGSManager::HintKind::RevealLetter:
      return GPGSIds::achievement_exposed;
    case GPGSManager::HintKind::SolveQuiz:
      break;
  }
  return GPGSIds::achievement_solved_it;
}

constexpr GPGSManager::HintKind HINT_KINDS[] = {GPGSManager::HintKind::RemoveLetter,
                                                GPGSManager::HintKind::RevealLetter,
                                                GPGSManager::HintKind::SolveQuiz};

int32_t HintBit(GPGSManager::HintKind kind) { return 1 << static_cast<int>(kind); }

}  // namespace

void GPGSManager::UnlockLevels(int64_t solved) {
  const std::pair<int64_t, const std::string*> levels[] = {
      {1, &GPGSIds::achievement_level_1},
      {5, &GPGSIds::achievement_level_5},
      {10, &GPGSIds::achievement_level_10},
      {50, &GPGSIds::achievement_level_50},
  };
  for (const auto& [count, id] : levels)
    if (solved >= count) UnlockOnce(*id);
}

void GPGSManager::OnWordSolved(int32_t index) {
  if (index < 0) return;
  const int64_t solved = static_cast<int64_t>(index) + 1;
  UnlockLevels(solved);
  Shared().AddScoreToLeaderboard(static_cast<int32_t>(solved),
                                 GPGSIds::leaderboard_velmora_tazuline);
}

void GPGSManager::OnHintUsed(HintKind kind) {
  UnlockOnce(HintAchievement(kind));
  eng::World* world = eng::World::CurrentOrNull();
  if (!world) return;
  eng::IPrefs& prefs = world->Prefs();
  const int32_t bit = HintBit(kind);
  if ((prefs.GetInt(Const::KEY_HINT_KINDS_USED) & bit) != 0) return;
  progress::Change(prefs, [bit](eng::IPrefsTxn& txn) {
    txn.SetInt(Const::KEY_HINT_KINDS_USED, txn.GetInt(Const::KEY_HINT_KINDS_USED) | bit);
  });
}

void GPGSManager::ReportEarned(eng::IPrefs& prefs) {
  _Reported.clear();
  const progress::Learning learning = progress::ReadLearning(prefs);
  // The best also counts: a store whose records have not been counted yet still earns its levels.
  const int32_t solved = std::max(learning.solved, prefs.GetInt(Const::KEY_QUIZ_BEST));
  if (solved > 0) {
    UnlockLevels(solved);
    Shared().AddScoreToLeaderboard(solved, GPGSIds::leaderboard_velmora_tazuline);
  }
  const int32_t used = prefs.GetInt(Const::KEY_HINT_KINDS_USED);
  for (HintKind kind : HINT_KINDS)
    if ((used & HintBit(kind)) != 0) UnlockOnce(HintAchievement(kind));
}

gs::Presenter GPGSManager::ScreenPresenter() {
  return [](const gs::Screen& screen) {
    PostToMain([screen] { UIGameServicesOverlay::Show(screen); });
  };
}

bool GPGSManager::PostToMain(std::function<void()> fn) {
  std::lock_guard lock(g_postMutex);
  if (!g_postWorld) return false;
  g_postWorld->Post(std::move(fn));
  return true;
}

void GPGSManager::Shutdown() {
  std::lock_guard lock(g_postMutex);
  g_postWorld = nullptr;
}

void GPGSManager::Reset() {
  Shutdown();
  SharedSlot().reset();
  g_initialised = false;
  _Reported.clear();
}
