#pragma once
// The browser's game-services client: the desktop client's behaviour on the page's localStorage.
// Sign-in succeeds with the player name from the settings (no name: it fails and the player stays
// anonymous); the player's id is made once per name and kept, with the achievements (progress never
// goes back) and best scores, in one localStorage item, "<prefix>records", written at once. The
// two "show" calls hand the screen's contents to the presenter.
//
// The browser has no threads: each call does its work at once, and its callback (and the
// presenter) runs later, through `post`, on the main loop, as the desktop client's callbacks come
// later from its worker. A write the browser refuses, or an item that is not ours, is one error
// line; the report (or the sign-in that needed a new id) then fails, as on the desktop.
#include <functional>
#include <string>
#include <vector>

#include "clients/gameservices/GameServices.h"
#include "clients/gameservices/Records.h"
#include "engine/backend/web/LocalStorage.h"

namespace gs {

struct WebConfig {
  eng::TextStorage* storage = nullptr;  // outlives the client
  std::string prefix = "tazuline:gameservices:";
  std::string playerName;  // trimmed; empty: sign-in fails
  std::vector<CatalogueEntry> achievements;
  std::vector<CatalogueEntry> leaderboards;
  Presenter presenter;
  // Runs a function later on the main loop.
  std::function<void(std::function<void()>)> post;
};

class WebClient : public IClient {
 public:
  explicit WebClient(WebConfig config);

  void Initialize() override {}
  void SetDebugLogging(bool on) override { debug_ = on; }
  void Activate() override {}
  void Authenticate(std::function<void(bool)> done) override;
  void SetPlayerName(const std::string& name) override;
  std::string UserName() override { return userName_; }
  std::string UserId() override { return userId_; }
  void ReportProgress(const std::string& achievementId, double progress,
                      std::function<void(bool)> done) override;
  void ReportScore(int64_t score, const std::string& leaderboardId,
                   std::function<void(bool)> done) override;
  void ShowAchievementsUI() override;
  void ShowLeaderboardUI() override;

 private:
  struct Loaded;
  bool Load(Loaded& out);
  bool Save(const Loaded& records, const std::string& what);
  void Later(std::function<void(bool)> done, bool ok);
  // Hands a screen to the presenter, through `post` when there is one.
  void Present(Screen s);
  void Debug(const std::string& line);

  WebConfig config_;
  bool debug_ = false;
  std::string userName_, userId_;
};

}  // namespace gs
