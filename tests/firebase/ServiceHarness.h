#pragma once
// A headless World with the game's templates, a stand-in home screen whose load tries the online
// leaderboard's start again (as the real one's controller does), and frame pumping with a
// wall-clock limit (the database answers on its own threads). Shared by the service tests and the
// end-to-end player process.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/Templates.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "game/screens/Helper.h"
#include "game/screens/UIPopUp.h"
#include "game/services/FirebaseManager.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/templates/Templates.h"
#include "tests/support/MapPrefs.h"

namespace firebase_test {

inline const std::string SCREEN_HOME = "FirebaseTest.Home";
inline const std::string SCREEN_AWAY = "FirebaseTest.Away";

using MemoryPrefs = ::MapPrefs;

// What the home screen's controller does for the services when the screen loads.
class HomeLoad : public eng::Component {
 public:
  void Start() override { Services::OnHomeLoaded(GetWorld()); }
};

// The game's templates; where the pop-up or the loading overlay is not there yet, a minimal one
// with the same path, name and controller.
inline void RegisterTemplates() {
  RegisterAllTemplates();
  if (!eng::Templates::Find(Const::PREFAB_PATH_POPUP)) {
    eng::Templates::Register(Const::PREFAB_PATH_POPUP, [](eng::World& world) {
      eng::Object* root = world.Create(Const::PREFAB_NAME_POPUP);
      auto* popup = root->AddComponent<UIPopUp>();
      popup->_Text = root->AddChild("Text")->AddComponent<eng::Label>();
      return root;
    });
  }
  if (!eng::Templates::Find(Const::PREFAB_PATH_LOADING)) {
    eng::Templates::Register(Const::PREFAB_PATH_LOADING, [](eng::World& world) {
      return world.Create(Const::PREFAB_NAME_LOADING);
    });
  }
  eng::Templates::RegisterScreen(
      SCREEN_HOME, [](eng::World& world) { world.Create("Canvas")->AddComponent<HomeLoad>(); });
  eng::Templates::RegisterScreen(SCREEN_AWAY, [](eng::World& world) { world.Create("Canvas"); });
}

class ServiceWorld {
 public:
  ServiceWorld() : world(backend, prefs) {}
  // The process's clean-up, before the World goes.
  ~ServiceWorld() { Services::Cleanup(); }

  // Runs frames until `done` holds or `limit` has passed; true when it held.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      world.Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Runs frames for a while, for "nothing happens" checks.
  void RunFor(std::chrono::milliseconds span) {
    RunUntil([] { return false; }, span);
  }
  // Loads the home screen (its service starts in the next frame), optionally shows the loading
  // overlay on it, and waits for initialisation. The overlay is created after the load (a load
  // destroys it) and before any reader's main-thread step can run (they run in a later frame).
  bool StartService(bool withOverlay = false) {
    world.LoadScreen(SCREEN_HOME);
    if (world.ScreenName() != SCREEN_HOME) world.Frame();
    if (withOverlay) Helper::CreateUILoading();
    return RunUntil([] { return Game::instance()->GetFirebaseInit(); });
  }
  // The text of the pop-up that is showing, or nothing.
  std::optional<std::string> PopUpText() {
    eng::Object* popup = world.Find(Const::PREFAB_NAME_POPUP);
    if (!popup) return std::nullopt;
    auto* controller = popup->GetComponent<UIPopUp>();
    if (!controller || !controller->_Text) return std::string();
    return controller->_Text->text;
  }
  bool LoadingShown() { return world.Find(Const::PREFAB_NAME_LOADING) != nullptr; }

  eng::HeadlessBackend backend;
  MemoryPrefs prefs;
  eng::World world;
};

}  // namespace firebase_test
