// The game in the browser: the page (web/app.js) fetches the wasm and the fonts, then starts this
// module; main sets the World up and hands the frames to the page's loop, which calls vt_frame.
// main returns at once and the module stays alive (the browser build has no exit).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/web/WebBackend.h"
#include "game/screens/UICredits.h"
#include "game/state/Const.h"
#include "game/templates/Templates.h"
#ifdef VT_HAVE_WEB_PREFS
#include "engine/backend/web/LocalStoragePrefs.h"
#endif
#ifdef VT_HAVE_WEB_SERVICES
#include "app/web/WebServices.h"
#endif
#include "app/web/TestTree.h"

namespace {

#ifndef VT_HAVE_WEB_PREFS
// Until the localStorage store is built in: progress lasts as long as the page.
class PagePrefs : public eng::IPrefs {
 public:
  int32_t GetInt(std::string_view k) override {
    auto it = m_.find(std::string(k));
    return it == m_.end() ? 0 : it->second;
  }
  bool HasKey(std::string_view k) override { return m_.count(std::string(k)) > 0; }
  void SetInt(std::string_view k, int32_t v) override { m_[std::string(k)] = v; }
  void DeleteKey(std::string_view k) override { m_.erase(std::string(k)); }
  void DeleteAll() override { m_.clear(); }
  std::vector<std::pair<std::string, int32_t>> All() override { return {m_.begin(), m_.end()}; }

 private:
  std::map<std::string, int32_t> m_;
};
#endif

struct Game {
  std::unique_ptr<eng::WebBackend> backend;
  std::unique_ptr<eng::IPrefs> prefs;
#ifdef VT_HAVE_WEB_SERVICES
  std::unique_ptr<WebServices> services;
#endif
  std::unique_ptr<eng::World> world;
  std::string tree;
};

Game* g_game = nullptr;

}  // namespace

extern "C" {

// One frame of the page's loop; true when it drew nothing new, so the loop may sleep.
EMSCRIPTEN_KEEPALIVE int vt_frame(double nowMs, int afterSleep) {
  if (!g_game || !g_game->world) return 1;
  Game& g = *g_game;
  g.backend->BeginFrame(nowMs, afterSleep != 0);
#ifdef VT_HAVE_WEB_SERVICES
  g.services->BeforeFrame();
#endif
  if (!g.world->Frame()) {
    // Exit pressed: the page cannot close itself; it stops drawing and says so.
    if (!g.backend->QuitRequested()) g.backend->Quit();
    return 1;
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
  g.backend = std::make_unique<eng::WebBackend>(
      eng::WebAssetManifest::Parse(eng::WebPage::Text(eng::WebPage::Which::Manifest)));
#ifdef VT_HAVE_WEB_PREFS
  g.prefs = eng::OpenLocalStoragePrefs();
#else
  g.prefs = std::make_unique<PagePrefs>();
  eng::Log::Info("[web] progress is kept while the page is open");
#endif
#ifdef VT_HAVE_WEB_SERVICES
  g.services = WebServices::Install(eng::WebPage::Text(eng::WebPage::Which::Settings), *g.backend);
#else
  // The database client needs its main-loop executor to run here: until then, play offline.
  g.backend->SetReachabilityProvider([] { return eng::Reachability::NotReachable; });
  eng::Log::Info("[web] the online leaderboard is off in this build");
#endif
  UICredits::SetCreditsText(eng::WebPage::Text(eng::WebPage::Which::Credits));
  g.world = std::make_unique<eng::World>(*g.backend, *g.prefs);
  RegisterAllTemplates();
  g.world->LoadScreen(eng::Templates::FindScreen(Const::SCENE_HOME) ? Const::SCENE_HOME
                                                                    : Const::SCENE_GAME);
  eng::WebPage::StartLoop();
  return 0;
}
