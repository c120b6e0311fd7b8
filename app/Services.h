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
  // The orderly shutdown of the outside clients. The frame loop ends the same way for the
  // window's close, the Exit button and --frames; main then calls this before the World goes, and
  // after it nothing of the clients runs. In this order:
  //   1. Client callbacks stop reaching the World (the main-thread queues are detached), and the
  //      leaderboard's listeners are removed.
  //   2. Leaderboard submissions still in flight get FirebaseManager::SUBMISSION_GRACE (3 s) to be
  //      answered; each one still open is then cancelled and logged as an error with its name
  //      and score.
  //   3. The database closes: the request under way is cancelled, its listener, worker and event
  //      threads and the dependency check's executor are joined, each within
  //      rtdb::EXECUTOR_CLOSE_BOUND (2 s).
  //   4. The game-services worker finishes its queued reports (kept in SQLite) and is joined
  //      within gs::DesktopClient::STOP_BOUND (2 s).
  //   5. The reachability monitor is joined within ReachabilityMonitor::STOP_BOUND (1 s).
  //   6. libcurl's global clean-up, now that no curl user is left.
  // A thread that overruns its bound is logged as an error by name and still joined: nothing is
  // detached, and nothing runs in the exit handlers. The backend's own (audio opener, link
  // openers) end when main destroys it, and main joins any thread handed over last
  // (eng::JoinLeftoverThreads) before it returns. Idempotent; the destructor calls it too.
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
