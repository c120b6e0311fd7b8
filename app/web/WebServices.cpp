#include "app/web/WebServices.h"

#include <emscripten.h>

#include <chrono>

#include "clients/gameservices/WebGameServices.h"
#include "clients/rtdb/Executor.h"
#include "engine/Log.h"
#include "engine/backend/web/LocalStorage.h"
#include "engine/backend/web/WebBackend.h"
#include "game/services/GPGSManager.h"
#include "game/services/Services.h"

// clang-format off
EM_JS(int, vt_page_origin, (char* out, int cap), {
  var origin = String((globalThis.location && globalThis.location.origin) || "");
  if (origin === "null") origin = "";
  stringToUTF8(origin, out, cap);
  return lengthBytesUTF8(origin);
});
// clang-format on

namespace {

// The page storage item of the player name set in the game.
const char* const PLAYER_NAME_ITEM = "tazuline:player_name";

std::string PageOrigin() {
  char buf[512];
  int n = vt_page_origin(buf, sizeof buf);
  return n > 0 && n < static_cast<int>(sizeof buf) ? std::string(buf, static_cast<size_t>(n)) : "";
}

}  // namespace

std::string WebServices::DatabaseAddress(const std::string& setting,
                                         const std::string& pageOrigin) {
  if (setting != "/") return setting;
  if (pageOrigin.empty()) {
    eng::Log::Error(
        "[settings] 'database_url' \"/\" names the page's own server, but this page has no "
        "origin (opened from a file?); the embedded database applies");
  }
  return pageOrigin;
}

std::unique_ptr<WebServices> WebServices::Install(const std::string& settingsText,
                                                  eng::WebBackend& backend) {
  std::unique_ptr<WebServices> services(new WebServices());
  services->loop_ = rtdb::MainLoop::Create();
  Settings& s = services->settings_;
  if (settingsText.empty()) {
    s = DefaultSettings();
    eng::Log::Info("[settings] no settings.json beside the page; the defaults apply");
  } else {
    SettingsResult loaded = ParseSettings(settingsText, "settings.json", SettingsReader::Browser);
    for (const std::string& e : loaded.errors) eng::Log::Error(e);
    s = std::move(loaded.settings);
  }
  // A name the player set in the game is kept in the page's storage (the page has no settings
  // file to write) and wins over settings.json's, as the desktop's rewritten file does.
  eng::TextStorage& storage = eng::BrowserLocalStorage();
  std::string why;
  if (std::optional<std::string> saved = storage.Get(PLAYER_NAME_ITEM, &why)) {
    if (gs::ValidPlayerName(*saved))
      s.playerName = *saved;
    else
      eng::Log::Error("[settings] the saved player name is not usable; settings.json's applies");
  } else if (!why.empty()) {
    eng::Log::Error("[settings] cannot read the saved player name: " + why);
  }
  ServicesConfig config =
      ServicesConfigFromSettings(s, eng::WebPage::Text(eng::WebPage::Which::Credits));
  config.savePlayerName = [&storage](const std::string& name) {
    std::string error;
    if (!storage.Set(PLAYER_NAME_ITEM, name, &error)) {
      eng::Log::Error("[settings] cannot save the player name in the page's storage: " + error);
      return false;
    }
    eng::Log::Info("[settings] player name saved in the page's storage");
    return true;
  };

  std::shared_ptr<rtdb::Executor> gsLoop = services->loop_->MakeExecutor("gameservices");
  gs::WebConfig gsConfig;
  gsConfig.storage = &storage;
  gsConfig.playerName = s.playerName;
  GameServicesCatalogue(s, gsConfig.achievements, gsConfig.leaderboards);
  gsConfig.presenter = GPGSManager::ScreenPresenter();
  gsConfig.post = [gsLoop](std::function<void()> fn) { gsLoop->Post(std::move(fn)); };
  config.gameServices = std::make_shared<gs::WebClient>(std::move(gsConfig));

  // "none" keeps the page offline; otherwise the backend's own answer (the browser's online flag).
  if (s.reachability == ReachabilityMode::None)
    backend.SetReachabilityProvider([] { return eng::Reachability::NotReachable; });

  config.database.DatabaseUrl = DatabaseAddress(s.databaseUrl, PageOrigin());
  config.database.Executors = services->loop_->Executors();  // the page has no threads
  // The page has one thread: a wait at quit could never be answered, since the main loop that
  // delivers the answers is the one waiting. So the loop runs once more (what the embedded
  // database owes is answered now), and what is still out then is logged as cancelled at once
  // (a write already sent goes on as a keepalive request of the browser's own).
  config.submissionGrace = std::chrono::milliseconds(0);
  config.drainClients = [loop = services->loop_] { loop->Pump(); };
  Services::Setup(std::move(config));
  return services;
}

WebServices::~WebServices() { Shutdown(); }

void WebServices::BeforeFrame() {
  if (loop_) loop_->Pump();
}

void WebServices::Flush() {
  // Preferences, game-services records and the embedded database write at once; what the
  // clients still owe the game runs now, before the page may be frozen.
  BeforeFrame();
}

void WebServices::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  Services::Cleanup();
}
