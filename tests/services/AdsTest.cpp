// The advertising set-up (once per process) and the desktop demo video: its outcomes reach the
// caller once, through the main-thread queue; and the reward event no longer reaches a quiz
// screen that has been left.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "clients/ads/Ads.h"
#include "clients/ads/DemoVideoPlacement.h"
#include "clients/ads/DesktopAds.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/store/SqlitePrefs.h"
#include "game/ads/AdsManager.h"
#include "game/audio/SoundType.h"
#include "game/screens/UIDemoAd.h"
#include "game/services/FirebaseManager.h"
#include "game/services/GPGSManager.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/templates/Templates.h"

namespace {

// The desktop reward-event client with a way to grant a reward, as a platform client would.
class GrantingRewardClient : public ads::DesktopRewardBasedVideoAd {
 public:
  void Grant() { RaiseReward({"coins", 1}); }
};

class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vt_ads_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    RegisterAllTemplates();
    for (const char* path : SOUND_TYPE_PATHS) backend.AddClip(path, 0.25f);
    backend.reachability = eng::Reachability::NotReachable;  // the online service stays off
    prefs = eng::OpenSqlitePrefs(dir);
    world = std::make_unique<eng::World>(backend, *prefs);
    eng::Log::Clear();
  }
  void TearDown() override {
    Services::Cleanup();
    world.reset();
    std::filesystem::remove_all(dir);
  }
  // The process's services set up from `config` and started, as main does before its first
  // screen.
  void StartProcess(ServicesConfig config = {}) {
    config.database.DataDir = dir + "/online";
    Services::Setup(std::move(config));
    Services::Start(*world);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world->Frame();
  }
  void Press(eng::Object* o) {
    world->Layout();
    world->PointerDown(o->CanvasRect().Centre());
    world->Frame();
  }

  std::string dir;
  eng::HeadlessBackend backend;
  std::unique_ptr<eng::IPrefs> prefs;
  std::unique_ptr<eng::World> world;
};

// The process starts the advertising whichever screen comes first, once.
TEST_F(AdsTest, SetUpLoadsOneRewardedVideoPerProcess) {
  for (const std::string& first : {Const::SCENE_HOME, Const::SCENE_GAME}) {
    SCOPED_TRACE(first);
    auto client = std::make_shared<GrantingRewardClient>();
    ServicesConfig config;
    config.rewardEvents = client;
    config.rewardedVideoAdUnitId = "unit-42";
    StartProcess(std::move(config));
    world->LoadScreen(first);
    Frames(1);
    EXPECT_TRUE(Game::instance()->GetAdsInit());
    EXPECT_EQ(Game::instance()->_RewardBasedVideoAd, client);
    ASSERT_EQ(client->loads.size(), 1u);
    EXPECT_EQ(client->loads[0].adUnitId, "unit-42");
    EXPECT_EQ(client->loads[0].request.testDevices, std::vector<std::string>{"SIMULATOR"});

    world->LoadScreen(Const::SCENE_GAME);
    Frames(2);
    world->LoadScreen(Const::SCENE_HOME);
    Frames(2);
    EXPECT_EQ(client->loads.size(), 1u) << "a second home screen must not load again";
    Services::Cleanup();
    EXPECT_EQ(AdsManager::RewardedVideoAdUnitId(), AdsManager::DEFAULT_REWARDED_VIDEO_AD_UNIT_ID);
  }
}

TEST_F(AdsTest, RewardEventAfterLeavingTheQuizScreenReachesNoHandler) {
  auto client = std::make_shared<GrantingRewardClient>();
  ServicesConfig config;
  config.rewardEvents = client;
  StartProcess(std::move(config));
  world->LoadScreen(Const::SCENE_HOME);
  Frames(1);
  world->LoadScreen(Const::SCENE_GAME);
  Frames(2);
  EXPECT_EQ(client->HandlerCount(), 1u);
  world->LoadScreen(Const::SCENE_HOME);
  Frames(2);
  EXPECT_EQ(client->HandlerCount(), 0u);
  const int32_t coins = prefs->GetInt(Const::KEY_COIN_AMOUNT);
  client->Grant();
  Frames(2);
  EXPECT_EQ(prefs->GetInt(Const::KEY_COIN_AMOUNT), coins);
  EXPECT_EQ(world->ScreenName(), Const::SCENE_HOME);
}

TEST(DesktopPlacement, NeverReadyWithoutDemoAds) {
  ads::SetPlacement(nullptr);
  EXPECT_FALSE(ads::Placement().IsReady("rewardedVideo"));
  std::optional<ads::ShowResult> result;
  ads::Placement().Show("rewardedVideo", {[&](ads::ShowResult r) { result = r; }});
  EXPECT_EQ(result, ads::ShowResult::Failed);
}

// How a showing of the demo video ends, and what the caller hears.
TEST_F(AdsTest, DemoVideoReportsEachOutcomeOnceThroughTheMainThreadQueue) {
  enum class End { Watch, Skip, LeaveScreen };
  struct Case {
    End end;
    ads::ShowResult expected;
  } cases[] = {{End::Watch, ads::ShowResult::Finished},
               {End::Skip, ads::ShowResult::Skipped},
               {End::LeaveScreen, ads::ShowResult::Skipped}};
  world->LoadScreen(Const::SCENE_GAME);
  Frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end));
    auto placement = std::make_shared<ads::DemoVideoPlacement>(&UIDemoAd::Present);
    std::vector<ads::ShowResult> results;
    ASSERT_TRUE(placement->IsReady("rewardedVideo"));
    placement->Show("rewardedVideo", {[&](ads::ShowResult r) { results.push_back(r); }});
    Frames(1);
    eng::Object* overlay = world->Find("DemoAdOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->FindDescendant("TxtCountdown")->GetComponent<eng::Label>()->text, "5");
    EXPECT_FALSE(placement->IsReady("rewardedVideo")) << "one showing at a time";
    std::optional<ads::ShowResult> second;
    placement->Show("rewardedVideo", {[&](ads::ShowResult r) { second = r; }});
    EXPECT_EQ(second, ads::ShowResult::Failed);

    switch (c.end) {
      case End::Watch:
        for (int i = 0; i < 60 * 4; ++i) world->Frame();
        EXPECT_TRUE(results.empty()) << "not before five seconds";
        EXPECT_EQ(overlay->FindDescendant("TxtCountdown")->GetComponent<eng::Label>()->text, "1");
        for (int i = 0; i < 59; ++i) world->Frame();
        break;
      case End::Skip:
        Press(overlay->FindDescendant("BtnSkipAd"));
        break;
      case End::LeaveScreen:
        world->LoadScreen(Const::SCENE_HOME);
        world->Frame();
        break;
    }
    EXPECT_TRUE(results.empty()) << "the outcome comes through the queue, in the next frame";
    Frames(2);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], c.expected);
    EXPECT_EQ(world->Find("DemoAdOverlay"), nullptr);
    EXPECT_TRUE(placement->IsReady("rewardedVideo"));
    Frames(30);
    EXPECT_EQ(results.size(), 1u);
    if (c.end == End::LeaveScreen) {
      world->LoadScreen(Const::SCENE_GAME);
      Frames(1);
    }
  }
}

TEST_F(AdsTest, DemoVideoThatCannotBeShownFails) {
  ads::DemoVideoPlacement noPresenter(nullptr);
  EXPECT_FALSE(noPresenter.IsReady("rewardedVideo"));
  ads::DemoVideoPlacement refusing(
      [](const std::string&, std::function<void(ads::ShowResult)>) { return false; });
  std::optional<ads::ShowResult> result;
  refusing.Show("rewardedVideo", {[&](ads::ShowResult r) { result = r; }});
  EXPECT_EQ(result, ads::ShowResult::Failed);
  EXPECT_TRUE(refusing.IsReady("rewardedVideo"));
}

}  // namespace
