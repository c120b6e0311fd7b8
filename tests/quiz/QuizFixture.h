#pragma once
// The quiz screen on a running headless World with a real preference store in a temporary folder,
// the five sound clips registered (so every click and the applause are recorded), and test
// advertising clients. Presses go through the pointer path, by object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clients/ads/Ads.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Text.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "game/quiz/Hints.h"
#include "game/quiz/UIGameScene.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/templates/Templates.h"
#include "tests/support/TestPrefs.h"

namespace quiztest {

inline const std::string CLICK = "Sounds/click4";
inline const std::string APPLAUSE = "Sounds/stadium_soccer_crowd_short_cheer";
// Screens the quiz may leave for: a stand-in home screen, when the game has none registered.
inline const std::string ELSEWHERE = "QuizTest.Elsewhere";

// A placement client whose readiness the test sets; a showing ends when the test says how.
class TestPlacement : public ads::IPlacementClient {
 public:
  bool ready = false;
  std::vector<std::string> shown;
  bool IsReady(const std::string& placement) override {
    return ready && placement == "rewardedVideo";
  }
  void Show(const std::string& placement, ads::ShowOptions options) override {
    shown.push_back(placement);
    pending_ = std::move(options);
  }
  // Reports the outcome of the last showing, as the client would when the video ends.
  void End(ads::ShowResult result) {
    auto callback = std::move(pending_.resultCallback);
    pending_ = {};
    ASSERT_TRUE(callback) << "no showing is pending";
    callback(result);
  }

 private:
  ads::ShowOptions pending_;
};

// A reward-event client that grants a reward when the test says so.
class TestRewardClient : public ads::RewardBasedVideoAd {
 public:
  void LoadAd(const ads::AdRequest&, const std::string&) override {}
  void Grant() { RaiseReward(ads::Reward{"coins", 10}); }
};

class QuizTest : public ::testing::Test {
 public:
  void SetUp() override {
    Services::Cleanup();
    placement_ = std::make_shared<TestPlacement>();
    rewards_ = std::make_shared<TestRewardClient>();
    ads::SetPlacement(placement_);
    ads::SetRewardEventClient(rewards_);
    char pattern[] = "/tmp/vt_quiz_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    backend_ = std::make_unique<eng::HeadlessBackend>();
    backend_->AddClip("Sounds/dufus_cartoon_mallet_melody", 30.0f);
    backend_->AddClip(CLICK, 0.2f);
    backend_->AddClip("Sounds/Correct", 1.0f);
    backend_->AddClip("Sounds/Wrong", 1.0f);
    backend_->AddClip(APPLAUSE, 2.0f);
    // Offline: the home screen's online services stay idle (they have their own tests).
    backend_->reachability = eng::Reachability::NotReachable;
    for (const Word& word : Game::instance()->_DBWord._DB) backend_->AddPicture(word._Image);
    eng::Log::SetStderr(false);
    prefs_ = testprefs::Open(dir_);
    world_ = std::make_unique<eng::World>(*backend_, *prefs_);
    RegisterAllTemplates();
    if (!eng::Templates::FindScreen(Const::SCENE_HOME))
      eng::Templates::RegisterScreen(Const::SCENE_HOME,
                                     [](eng::World& w) { w.Create("HomeStandIn"); });
    eng::Templates::RegisterScreen(ELSEWHERE, [](eng::World& w) { w.Create("Elsewhere"); });
    // The clips are loaded as the home screen would (it has no music object here; that is logged).
    Game::instance()->GetSoundManager()->Init();
  }

  void TearDown() override {
    Services::Cleanup();
    world_.reset();
    prefs_.reset();
    backend_.reset();
    if (!dir_.empty()) testprefs::RemoveTestData(dir_);
  }

  // Opens the quiz screen on word `index` (absent: no saved index) with `coins` stored, with or
  // without the advertising set-up having run, and runs its first frame.
  void Open(std::optional<int32_t> index, int32_t coins = 100, uint32_t seed = 1,
            bool adsSetUp = true, const std::string& screen = Const::SCENE_GAME) {
    if (index) prefs_->SetInt(Const::KEY_QUIZ_INDEX, *index);
    prefs_->SetInt(Const::KEY_COIN_AMOUNT, coins);
    if (adsSetUp) Game::instance()->_RewardBasedVideoAd = rewards_;
    world_->Seed(seed);
    eng::Log::Clear();
    world_->LoadScreen(screen);
    // The first load happens at once; a later one at the end of a frame, and Start in the next.
    world_->Frame();
    world_->Frame();
    ASSERT_NE(Scene(), nullptr);
    ASSERT_EQ(world_->ScreenName(), screen);
  }

  UIGameScene* Scene() { return UIGameScene::Current(); }
  const quiz::Round& R() { return Scene()->CurrentRound(); }
  eng::Object* Tiles() { return Scene()->TileArea(); }
  eng::Object* Blocks() { return Scene()->SlotRow(); }
  eng::Object* Tile(int32_t t) { return Tiles()->Child(static_cast<size_t>(t)); }
  eng::Object* Slot(int32_t i) { return Blocks()->Child(static_cast<size_t>(i)); }
  // The tile carrying answer letter i, and the j-th wrong tile.
  eng::Object* AnswerTile(int32_t i) { return Tile(R().IndexAnswers()[static_cast<size_t>(i)]); }
  eng::Object* WrongTile(int32_t j) {
    return Tile(R().IndexAnswers()[static_cast<size_t>(Length() + j)]);
  }
  int32_t Length() { return static_cast<int32_t>(Answer().size()); }
  std::u16string Answer() { return *Game::instance()->_DBWord.GetAnswer(Scene()->Index()); }
  std::string Letter(int32_t i) { return eng::ToUtf8(Answer().substr(static_cast<size_t>(i), 1)); }
  static std::string Text(eng::Object* o) { return UIGameScene::LabelOf(o)->text; }
  // The tile slot i's letter came from, as the round keeps it (-1: none).
  int32_t Link(int32_t slot) { return R().Slots()[static_cast<size_t>(slot)].tile; }
  int32_t Coins() { return prefs_->GetInt(Const::KEY_COIN_AMOUNT); }
  int32_t SavedIndex() { return prefs_->GetInt(Const::KEY_QUIZ_INDEX); }
  size_t Clicks() { return backend_->PlaysOf(CLICK).size(); }
  size_t Applause() { return backend_->PlaysOf(APPLAUSE).size(); }
  eng::Object* Named(const std::string& name) {
    eng::Object* o = world_->Find(name);
    EXPECT_NE(o, nullptr) << "no shown object '" << name << "'";
    return o;
  }
  // The quiz screen's object `name`, hidden ones included, and its label.
  eng::Object* Any(const std::string& name) {
    for (eng::Object* top : world_->TopLevel())
      if (eng::Object* o = top->FindDescendant(name)) return o;
    ADD_FAILURE() << "no object '" << name << "'";
    return world_->Create("Missing." + name);
  }
  eng::Label* LabelNamed(const std::string& name) {
    eng::Label* label = UIGameScene::LabelOf(Any(name));
    if (!label) ADD_FAILURE() << "'" << name << "' has no label";
    return label;
  }
  bool Shown(const std::string& name) {
    for (eng::Object* top : world_->TopLevel())
      if (eng::Object* o = top->FindDescendant(name)) return o->ShownInHierarchy();
    ADD_FAILURE() << "no object '" << name << "'";
    return false;
  }

  // A press at the object's centre through the pointer path; the object's own button must be the
  // one a press there reaches, so a template that covers it fails here.
  void Press(eng::Object* o) {
    ASSERT_NE(o, nullptr);
    world_->Layout();
    ASSERT_TRUE(o->ShownInHierarchy()) << o->Name() << " is hidden";
    const eng::Vec2 at = o->CanvasRect().Centre();
    ASSERT_EQ(world_->HitTest(at), o->GetComponent<eng::Button>())
        << "a press on " << o->Name() << " lands elsewhere";
    world_->PointerDown(at);
    world_->Frame();
  }
  void Press(const std::string& name) { Press(Named(name)); }
  // Presses the tiles of the answer, letter by letter.
  void Spell() {
    for (int32_t i = 0; i < Length(); ++i) Press(AnswerTile(i));
  }
  // Spells the answer and waits out the solved row's hold, until the end panel shows.
  void Win() {
    Spell();
    RunSeconds(UIGameScene::SOLVED_HOLD_SECONDS + 0.05f);
    ASSERT_TRUE(Any("GameEnd")->ShownSelf()) << "the end panel did not appear after the hold";
  }
  void RunSeconds(float seconds) {
    const float until = world_->Time() + seconds;
    while (world_->Time() < until) world_->Frame();
  }
  static bool Logged(const std::string& text, eng::LogLevel level) {
    for (const eng::LogLine& line : eng::Log::Lines())
      if (line.text == text && line.level == level) return true;
    return false;
  }
  static size_t CountLogged(const std::string& text) {
    size_t n = 0;
    for (const eng::LogLine& line : eng::Log::Lines())
      if (line.text == text) ++n;
    return n;
  }

  std::string dir_;
  std::shared_ptr<TestPlacement> placement_;
  std::shared_ptr<TestRewardClient> rewards_;
  std::unique_ptr<eng::HeadlessBackend> backend_;
  std::unique_ptr<eng::IPrefs> prefs_;
  std::unique_ptr<eng::World> world_;
};

}  // namespace quiztest
