#include "game/services/Services.h"

#include <cassert>

#include "game/ads/AdsManager.h"
#include "game/screens/UICredits.h"
#include "game/screens/UIHomeScene.h"
#include "game/services/GPGSIds.h"
#include "game/services/GPGSManager.h"
#include "game/services/TreeBoard.h"
#include "game/state/Game.h"

namespace {

// What Setup installed and Cleanup still needs: the platform's clean-up steps, and the built-in
// values the deployment replaced.
struct Installed {
  bool setUp = false;
  bool started = false;
  bool homeLoaded = false;    // the first home screen of the process has loaded
  bool startChecked = false;  // the process's start began the leaderboard's check (online)
  std::chrono::milliseconds submissionGrace = FirebaseManager::SUBMISSION_GRACE;
  std::function<void()> drainClients;
  std::function<void()> stopReachability;
  std::function<void()> releaseNetwork;
  std::map<std::string, std::string> builtInIds;
  std::unique_ptr<ScoreBoard> board;
};

Installed& State() {
  static Installed installed;
  return installed;
}

std::map<std::string, std::string> CurrentIds() {
  std::map<std::string, std::string> ids;
  for (const GPGSIds::Named& id : GPGSIds::All()) ids[id.name] = *id.value;
  return ids;
}

void SetIds(const std::map<std::string, std::string>& ids) {
  for (const GPGSIds::Named& id : GPGSIds::All())
    if (auto it = ids.find(id.name); it != ids.end()) *id.value = it->second;
}

}  // namespace

void Services::Setup(ServicesConfig config) {
  Installed& state = State();
  assert(!state.setUp && "Services::Setup runs once per process; call Services::Cleanup first");
  state.setUp = true;
  state.started = false;
  state.homeLoaded = false;
  state.startChecked = false;

  // Deployment values first: the clients below and every screen read them.
  Const::SetStoreSettings(config.store);
  AdsManager::SetRewardedVideoAdUnitId(std::move(config.rewardedVideoAdUnitId));
  if (state.builtInIds.empty()) state.builtInIds = CurrentIds();
  SetIds(config.gameServicesIds);
  UIHomeScene::SetDeveloperKeys(config.developerKeys);
  UICredits::SetCreditsText(std::move(config.creditsText));
  PlayerName::Install(std::move(config.playerName), std::move(config.savePlayerName));

  // The clients. The game-services client is made with the player name read above; the database
  // opens on the leaderboard's first use, with this configuration.
  gs::SetClient(std::move(config.gameServices));
  ads::SetPlacement(std::move(config.placement));
  ads::SetRewardEventClient(std::move(config.rewardEvents));
  FirebaseManager::InstallDatabase(config.database);
  state.board = std::move(config.board);

  state.submissionGrace = config.submissionGrace;
  state.drainClients = std::move(config.drainClients);
  state.stopReachability = std::move(config.stopReachability);
  state.releaseNetwork = std::move(config.releaseNetwork);
}

void Services::Start(eng::World& world) {
  Installed& state = State();
  if (state.started) return;
  state.started = true;
  // In this order, as the first home screen placed them: the rewarded video is requested, the
  // game services sign in (the leaderboard's rows are matched by the signed-in name), then the
  // leaderboard connects.
  AdsManager::Start();
  GPGSManager::Start(world);
  FirebaseManager::Start(world);
  state.startChecked = FirebaseManager::instance() != nullptr;
}

void Services::OnHomeLoaded(eng::World& world) {
  // A check the process's start began is the first home screen's attempt: one that failed
  // before that screen appeared is not asked again (nor its pop-up shown twice) until the home
  // screen loads once more. A start that found the device offline made no attempt.
  Installed& state = State();
  const bool first = !state.homeLoaded;
  state.homeLoaded = true;
  if (first && state.startChecked) return;
  FirebaseManager::Start(world);
}

bool Services::IsSetUp() { return State().setUp; }

ScoreBoard& Services::Board() {
  std::unique_ptr<ScoreBoard>& board = State().board;
  if (!board) board = std::make_unique<TreeBoard>();
  return *board;
}

void Services::Cleanup() {
  Installed& state = State();
  // 1 to 3: the callbacks stop reaching the World, the submissions get their grace, the database
  // closes. A main loop that delivers the answers runs once more first: it cannot be waited on.
  GPGSManager::Shutdown();
  if (state.drainClients) state.drainClients();
  FirebaseManager::Shutdown(state.submissionGrace);
  // 4: the game-services worker finishes its queued reports and is joined; the ad clients go.
  gs::SetClient(nullptr);
  ads::SetPlacement(nullptr);
  ads::SetRewardEventClient(nullptr);
  // 5 and 6: the platform's own threads and libraries, now that no client uses them.
  if (state.stopReachability) state.stopReachability();
  if (state.releaseNetwork) state.releaseNetwork();

  // 7: the process-wide values back to their built-in defaults.
  GPGSManager::Reset();
  PlayerName::Reset();
  UICredits::SetCreditsText("");
  UIHomeScene::SetDeveloperKeys(false);
  Const::SetStoreSettings({});
  AdsManager::SetRewardedVideoAdUnitId(AdsManager::DEFAULT_REWARDED_VIDEO_AD_UNIT_ID);
  if (!state.builtInIds.empty()) SetIds(state.builtInIds);
  FirebaseManager::InstallDatabase(rtdb::Config{});
  state.board.reset();  // its subscriptions end; the panels that held them are gone or going
  Game::Reset();
  state = Installed{};
}
