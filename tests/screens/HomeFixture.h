#pragma once
// The real game on the headless backend with a real SQLite preference store in a temporary
// folder: every template registered, the UI icons and sound clips present, the game started on
// "Home". Presses go through the pointer path, by object name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "clients/ads/Ads.h"
#include "clients/gameservices/GameServices.h"
#include "engine/Log.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "game/ads/AdsManager.h"
#include "game/audio/SoundType.h"
#include "game/screens/UICredits.h"
#include "game/screens/UIHomeScene.h"
#include "game/services/FirebaseManager.h"
#include "game/services/GPGSManager.h"
#include "game/services/PlayerName.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/templates/Templates.h"
#include "tests/support/TestPrefs.h"

class HomeFixture : public ::testing::Test {
 protected:
  static constexpr const char* CLICK = "Sounds/click4";
  static constexpr const char* MUSIC = "Sounds/dufus_cartoon_mallet_melody";

  void SetUp() override {
    char pattern[] = "/tmp/vt_screens_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    Build();
  }
  void TearDown() override {
    Teardown();
    testprefs::RemoveTestData(dir_);
  }

  void Build() {
    RegisterAllTemplates();
    backend_ = std::make_unique<eng::HeadlessBackend>();
    for (const char* path : SOUND_TYPE_PATHS) backend_->AddClip(path, 0.25f);
    for (const char* icon : {"check", "cross", "music", "sound", "close", "coin", "apps"})
      backend_->AddPicture(std::string("UI/") + icon);
    // The online leaderboard's embedded database lives in the test folder. Offline by default, so
    // the service stays off unless a test goes online before the home screen starts.
    backend_->reachability = eng::Reachability::NotReachable;
    ServicesConfig config;
    config.database.DataDir = dir_ + "/online";
    Services::Setup(std::move(config));
    prefs_ = testprefs::Open(dir_);
    world_ = std::make_unique<eng::World>(*backend_, *prefs_);
    eng::Log::Clear();
  }
  void Teardown() {
    Services::Cleanup();
    world_.reset();
    prefs_.reset();
    backend_.reset();
  }
  // A new process on the same data folder.
  void Relaunch() {
    Teardown();
    Build();
  }

  // The process's services start (once), then the home screen loads.
  void StartHome() {
    Services::Start(*world_);
    world_->LoadScreen(Const::SCENE_HOME);
    world_->Frame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->Frame();
  }
  void RunSeconds(float seconds) {
    const float until = world_->Time() + seconds;
    while (world_->Time() < until) world_->Frame();
  }
  // Presses the named object's centre through the pointer path and runs the frame.
  void Press(const std::string& name) {
    world_->Layout();
    eng::Object* o = world_->Find(name);
    ASSERT_NE(o, nullptr) << "no shown object named " << name;
    world_->PointerDown(o->CanvasRect().Centre());
    world_->Frame();
  }
  // Presses an object inside a panel (names like "BtnClose" repeat across panels).
  void PressIn(const std::string& panel, const std::string& name) {
    world_->Layout();
    eng::Object* root = world_->Find(panel);
    ASSERT_NE(root, nullptr) << "no panel " << panel;
    eng::Object* o = root->FindDescendant(name);
    ASSERT_NE(o, nullptr) << "no " << name << " in " << panel;
    world_->PointerDown(o->CanvasRect().Centre());
    world_->Frame();
  }
  void Key(eng::Key key) {
    world_->KeyDown(key);
    world_->Frame();
  }
  size_t Clicks() const { return backend_->PlaysOf(CLICK).size(); }
  int CountTopLevel(const std::string& name) const {
    int n = 0;
    for (eng::Object* o : world_->TopLevel())
      if (o->Name() == name) ++n;
    return n;
  }
  // The label, or (with a test failure) a detached empty one, so a missing panel fails the test
  // instead of crashing it.
  eng::Label* LabelIn(const std::string& panel, const std::string& name) {
    static eng::Label missing;
    eng::Object* root = world_->Find(panel);
    eng::Object* o = root ? root->FindDescendant(name) : nullptr;
    eng::Label* label = o ? o->GetComponent<eng::Label>() : nullptr;
    if (!label) {
      ADD_FAILURE() << "no label '" << name << "' in a shown '" << panel << "'";
      missing.text.clear();
      return &missing;
    }
    return label;
  }
  eng::IPrefs& Prefs() { return *prefs_; }

  std::string dir_;
  std::unique_ptr<eng::HeadlessBackend> backend_;
  std::unique_ptr<eng::IPrefs> prefs_;
  std::unique_ptr<eng::World> world_;
};
