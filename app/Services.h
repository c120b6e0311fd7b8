#pragma once
// What the game executable installs from its settings before the first screen opens: the store
// addresses, the ad-unit id and the game-services ids, the credits text, the desktop game-services
// client, the placement client (demo video when switched on), and the reachability monitor.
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
  // `settingsFile` may be missing (defaults); `databaseUrlFlag` (--database-url) overrides the
  // settings' address when not empty. Logs every settings problem; never logs the token.
  static std::unique_ptr<AppServices> Install(const std::string& settingsFile,
                                              const std::string& dataDir,
                                              const std::string& assetDir,
                                              const std::string& databaseUrlFlag);
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  const Settings& GetSettings() const { return settings_; }
  // The online leaderboard's database as the settings give it; after a refusal the client reads
  // the token again from the same places (the settings file, then VT_DATABASE_TOKEN).
  rtdb::Config DatabaseConfig(const std::string& dataDir) const;
  // For a backend with a reachability hook (the desktop window).
  std::function<eng::Reachability()> ReachabilityProvider() const;
  // The headless backend has a plain field: refresh it before each frame.
  void BeforeFrame(eng::HeadlessBackend& headless) const;
  // Stops client callbacks from reaching the World and drops the clients. Call before the World
  // is destroyed.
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
