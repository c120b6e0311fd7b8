// The game in the browser: the page (web/app.js) fetches the wasm and the fonts, then starts this
// module; main sets the World up and hands the frames to the page's loop, which calls vt_frame.
// main returns at once and the module stays alive: the runtime calls it without exit()
// (app/web/start.js), since the browser build has nothing to exit.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/web/LocalStoragePrefs.h"
#include "engine/backend/web/WebBackend.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/templates/Templates.h"
#ifdef VT_HAVE_WEB_SERVICES
#include "app/web/WebServices.h"
#endif
#include "app/web/TestTree.h"

namespace {

struct Game {
  std::unique_ptr<eng::WebBackend> backend;
  std::unique_ptr<eng::IPrefs> prefs;
#ifdef VT_HAVE_WEB_SERVICES
  std::unique_ptr<WebServices> services;
#endif
  std::unique_ptr<eng::World> world;
  std::string tree;
  uint64_t frames = 0;  // vt_frame calls
  bool playReady = false;
};

// Whether the home screen's Play is on screen and a press at its centre would reach it (nothing
// over it, the button taking presses): from then on the player can start a round.
bool PlayPressable(eng::World& world) {
  eng::Object* play = world.Find("BtnPlay");
  if (!play || !play->ShownInHierarchy()) return false;
  auto* button = play->GetComponent<eng::Button>();
  if (!button || !button->interactable) return false;
  world.Layout();
  const eng::Rect r = play->CanvasRect();
  return world.HitTest({r.x + r.w / 2, r.y + r.h / 2}) == button;
}

Game* g_game = nullptr;
// How many frames after the start the page still waits for Play to become pressable.
constexpr uint64_t PLAY_READY_FRAMES = 600;

}  // namespace

extern "C" {

// One frame of the page's loop; true when it drew nothing new, so the loop may sleep.
EMSCRIPTEN_KEEPALIVE int vt_frame(double nowMs, int afterSleep) {
  if (!g_game || !g_game->world) return 1;
  Game& g = *g_game;
  g.backend->BeginFrame(nowMs, afterSleep != 0);
  // The first frame is drawn before the clients' callbacks run (the sign-in's answer, the
  // database's first steps): they run right after it, in their order, and what they hand the
  // World runs at the start of the next frame, as it would have in this one.
  const bool first = g.frames++ == 0;
#ifdef VT_HAVE_WEB_SERVICES
  if (!first) g.services->BeforeFrame();
#endif
  const bool running = g.world->Frame();
#ifdef VT_HAVE_WEB_SERVICES
  if (first) g.services->BeforeFrame();
#endif
  if (!running) {
    // Exit pressed: the page cannot close itself; the clients stop (what is pending is kept),
    // and the page stops drawing and offers to play again.
#ifdef VT_HAVE_WEB_SERVICES
    if (g.services) g.services->Shutdown();
#endif
    if (!g.backend->QuitRequested()) g.backend->Quit();
    return 1;
  }
  // Looked for only while the game starts (the home screen is its first screen).
  if (!g.playReady && g.frames <= PLAY_READY_FRAMES && PlayPressable(*g.world)) {
    g.playReady = true;
    eng::WebPage::PlayReady();
  }
  return g.backend->Idle() ? 1 : 0;
}

// The page is going away or to the background (pagehide, visibilitychange): keep what is pending.
EMSCRIPTEN_KEEPALIVE void vt_flush() {
#ifdef VT_HAVE_WEB_SERVICES
  if (g_game && g_game->services) g_game->services->Flush();
#endif
}

// The object tree as JSON for browser tests (see app/web/TestTree.h).
EMSCRIPTEN_KEEPALIVE const char* vt_test_tree() {
  if (!g_game || !g_game->world) return "[]";
  g_game->tree = TestTreeJson(*g_game->world);
  return g_game->tree.c_str();
}
}

int main() {
  g_game = new Game();  // lives as long as the page
  Game& g = *g_game;
  eng::WebPage::Init();
  g.backend = std::make_unique<eng::WebBackend>(eng::PageAssets());
  g.prefs = eng::OpenLocalStoragePrefs();
#ifdef VT_HAVE_WEB_SERVICES
  g.services = WebServices::Install(eng::WebPage::Text(eng::WebPage::Which::Settings), *g.backend);
#else
  ServicesConfig config;  // the built-in values and no clients
  config.creditsText = eng::WebPage::Text(eng::WebPage::Which::Credits);
  Services::Setup(std::move(config));
#endif
#ifndef VT_HAVE_WEB_DATABASE
  // The database client runs in a page only on the main loop: until it does, play offline.
  // (With it, the services honour the settings' reachability; navigator.onLine decides.)
  g.backend->SetReachabilityProvider([] { return eng::Reachability::NotReachable; });
  eng::Log::Info("[web] the online leaderboard is off in this build");
#endif
  g.world = std::make_unique<eng::World>(*g.backend, *g.prefs);
  RegisterAllTemplates();
  // The services start with the process, whichever screen comes first (game/services/Services.h);
  // their first answers run on the main loop right after the first frame.
  Services::Start(*g.world);
  g.world->LoadScreen(eng::Templates::FindScreen(Const::SCENE_HOME) ? Const::SCENE_HOME
                                                                    : Const::SCENE_GAME);
  eng::WebPage::StartLoop();
  return 0;
}
