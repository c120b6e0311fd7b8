#pragma once
// The desktop executable's part of the process's services (game/services/Services.h): it reads
// the settings file, and adds to what the settings give (ServicesConfigFromSettings) what is the
// desktop's own: the game-services client on SQLite in the data folder, the player name written
// back into the settings file, the embedded database's data folder and re-reading the token, the
// reachability monitor, and the clean-up of libcurl. The browser's is app/web/WebServices.h.
#include <functional>
#include <memory>
#include <string>

#include "app/Reachability.h"
#include "app/Settings.h"
#include "clients/rtdb/App.h"

namespace eng {
class HeadlessBackend;
}

class AppServices {
 public:
  // Sets the process's services up (Services::Setup). `settingsFile` may be missing (defaults);
  // `databaseUrlFlag` (--database-url) overrides the settings' address when not empty;
  // `developerKeys` (--developer-keys) switches the keys on whatever the settings say. Logs every
  // settings problem; never logs the token.
  static std::unique_ptr<AppServices> Install(const std::string& settingsFile,
                                              const std::string& dataDir,
                                              const std::string& assetDir,
                                              const std::string& databaseUrlFlag,
                                              bool developerKeys = false);
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  const Settings& GetSettings() const { return settings_; }
  // The online leaderboard's database as the settings give it: the data folder's embedded
  // database for an empty address; after a refusal the client reads the token again from the
  // same places (the settings file, then VT_DATABASE_TOKEN).
  rtdb::Config DatabaseConfig(const std::string& dataDir) const;
  // For a backend with a reachability hook (the desktop window).
  std::function<eng::Reachability()> ReachabilityProvider() const;
  // The headless backend has a plain field: refresh it before each frame (and before
  // Services::Start, which asks it).
  void BeforeFrame(eng::HeadlessBackend& headless) const;
  // The orderly shutdown, Services::Cleanup (its order and bounds are written there); this
  // process's reachability monitor and libcurl are its steps 5 and 6. Call before the World
  // goes. Idempotent; the destructor calls it too.
  void Shutdown();

  // The credits file's text, or empty (logged) when it cannot be read.
  static std::string ReadCredits(const std::string& assetDir);

 private:
  AppServices() = default;
  Settings settings_;
  std::string settingsFile_;
  std::unique_ptr<ReachabilityMonitor> reachability_;
  bool shutDown_ = false;
};
