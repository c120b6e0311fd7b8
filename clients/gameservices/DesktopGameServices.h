#pragma once
// The desktop game-services client. Sign-in succeeds with the player name from the settings (no
// name: it fails and the player stays anonymous); the player's id is made once per name and kept,
// with the achievements and best scores, in SQLite in the data folder ("gameservices.sqlite").
// The two "show" calls hand the screen's contents to the presenter the game installed.
//
// Everything runs on the client's one worker thread, in call order; callbacks come from it. The
// destructor finishes the queued work (a report made just before exit is kept) and joins the
// thread, within STOP_BOUND; an overrun is logged and still waited for.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "clients/gameservices/GameServices.h"
#include "clients/gameservices/Records.h"
#include "engine/Thread.h"

struct sqlite3;

namespace gs {

struct DesktopConfig {
  std::string dataDir;
  std::string playerName;  // trimmed; empty: sign-in fails
  // What the screens list, in this order (achievements: the unlocked ones first, each part in
  // this order); reports for other ids are still kept.
  std::vector<CatalogueEntry> achievements;
  std::vector<CatalogueEntry> leaderboards;
  Presenter presenter;
};

class DesktopClient : public IClient {
 public:
  explicit DesktopClient(DesktopConfig config);
  ~DesktopClient() override;
  DesktopClient(const DesktopClient&) = delete;
  DesktopClient& operator=(const DesktopClient&) = delete;

  void Initialize() override;
  void SetDebugLogging(bool on) override;
  void Activate() override {}
  void Authenticate(std::function<void(bool)> done) override;
  void SetPlayerName(const std::string& name) override;
  std::string UserName() override;
  std::string UserId() override;
  void ReportProgress(const std::string& achievementId, double progress,
                      std::function<void(bool)> done) override;
  void ReportScore(int64_t score, const std::string& leaderboardId,
                   std::function<void(bool)> done) override;
  void ShowAchievementsUI() override;
  void ShowLeaderboardUI() override;

  static constexpr std::chrono::milliseconds STOP_BOUND{2000};

  // Blocks until every job queued before the call has run (tests, orderly exit).
  void Flush();

  // A player name the client accepts: 1 to 64 bytes of printable UTF-8 after trimming.
  static bool ValidPlayerName(const std::string& name) { return gs::ValidPlayerName(name); }

 private:
  void Enqueue(std::function<void()> job);
  void Worker();
  bool OpenDatabase();
  std::string PlayerIdFor(const std::string& name);
  Screen BuildAchievements();
  Screen BuildLeaderboards();
  void Debug(const std::string& line);

  DesktopConfig config_;
  sqlite3* db_ = nullptr;  // worker thread only
  bool openTried_ = false;
  bool debug_ = false;

  mutable std::mutex mutex_;  // guards the queue, the flags and the signed-in player
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  bool signedIn_ = false;
  std::string userName_, userId_;
  eng::OwnedThread thread_;  // last: it stops before what it uses goes
};

}  // namespace gs
