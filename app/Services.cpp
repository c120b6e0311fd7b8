#include "app/Services.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "clients/gameservices/DesktopGameServices.h"
#include "clients/rtdb/CurlApi.h"
#include "engine/Log.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "game/services/GPGSManager.h"
#include "game/services/Services.h"

std::string AppServices::ReadCredits(const std::string& assetDir) {
  const std::string path = assetDir + "/CREDITS.txt";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    eng::Log::Info("[credits] no credits file at " + path +
                   "; the credits panel shows a short note");
    return "";
  }
  std::stringstream buf;
  buf << in.rdbuf();
  if (in.bad()) {
    eng::Log::Error("[credits] cannot read " + path);
    return "";
  }
  return buf.str();
}

std::unique_ptr<AppServices> AppServices::Install(const std::string& settingsFile,
                                                  const std::string& dataDir,
                                                  const std::string& assetDir,
                                                  const std::string& databaseUrlFlag,
                                                  bool developerKeys) {
  std::unique_ptr<AppServices> services(new AppServices());
  const char* envToken = std::getenv("VT_DATABASE_TOKEN");
  SettingsResult loaded = LoadSettings(settingsFile, envToken);
  for (const std::string& e : loaded.errors) eng::Log::Error(e);
  if (!loaded.fileFound)
    eng::Log::Info("[settings] no file at " + settingsFile + "; the defaults apply");
  services->settingsFile_ = settingsFile;
  Settings& s = services->settings_;
  s = std::move(loaded.settings);
  if (!databaseUrlFlag.empty()) {
    s.databaseUrl = databaseUrlFlag;  // the flag wins, a refused setting included
    s.databaseUrlRefused.clear();
  }

  ServicesConfig config = ServicesConfigFromSettings(s, ReadCredits(assetDir));
  if (developerKeys) config.developerKeys = true;
  // A name the player sets in the game goes back into this settings file.
  config.savePlayerName = [settingsFile](const std::string& name) {
    std::string why;
    if (!SaveSettingString(settingsFile, "player_name", name, &why)) {
      eng::Log::Error("[settings] cannot save the player name in " + settingsFile + ": " + why);
      return false;
    }
    eng::Log::Info("[settings] player name saved in " + settingsFile);
    return true;
  };
  gs::DesktopConfig gsConfig;
  gsConfig.dataDir = dataDir;
  gsConfig.playerName = s.playerName;
  GameServicesCatalogue(s, gsConfig.achievements, gsConfig.leaderboards);
  gsConfig.presenter = GPGSManager::ScreenPresenter();
  config.gameServices = std::make_shared<gs::DesktopClient>(std::move(gsConfig));
  config.database = services->DatabaseConfig(dataDir);

  services->reachability_ = std::make_unique<ReachabilityMonitor>(s.reachability);
  config.stopReachability = [monitor = services->reachability_.get()] { monitor->Stop(); };
  config.releaseNetwork = [] { rtdb::ShutdownCurl(); };
  Services::Setup(std::move(config));
  return services;
}

AppServices::~AppServices() { Shutdown(); }

rtdb::Config AppServices::DatabaseConfig(const std::string& dataDir) const {
  rtdb::Config config = DatabaseClientConfig(settings_);
  config.DataDir = dataDir;
  // Problems with the file were logged at start; a token that has gone reads as empty.
  config.ReloadToken = [file = settingsFile_] {
    return LoadSettings(file, std::getenv("VT_DATABASE_TOKEN")).settings.databaseToken;
  };
  return config;
}

std::function<eng::Reachability()> AppServices::ReachabilityProvider() const {
  const ReachabilityMonitor* monitor = reachability_.get();
  return [monitor] { return monitor ? monitor->Get() : eng::Reachability::NotReachable; };
}

void AppServices::BeforeFrame(eng::HeadlessBackend& headless) const {
  if (reachability_) headless.reachability = reachability_->Get();
}

void AppServices::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  Services::Cleanup();  // its steps 5 and 6 stop the reachability monitor and libcurl
}
