#pragma once
// The platform game-services client the game talks to: sign-in of the local player, the player's
// display name and id, achievement and score reports, and the platform's achievement and
// leaderboard screens. One process-wide shared client, installed at start-up.
//
// Threads: every callback (sign-in, report completion, screen contents) arrives on the client's
// own thread. Callers hand what touches the game to their main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gs {

// What a "show" call asks the game to put on screen.
// Each row carries readable English texts and, for a game that shows them in its own language,
// what they say: the entry's id, its status and its number.
struct ScreenRow {
  enum class Status { Unlocked, InProgress, Locked, Best, NoScore };
  std::string title;   // achievement or leaderboard name
  std::string detail;  // "Unlocked", "Locked", "Best 42", ...
  bool achieved = false;
  std::string id;  // the achievement or leaderboard id
  Status status = Status::Locked;
  double progress = 0;  // InProgress: percent
  int64_t best = 0;     // Best: the best score
};
struct Screen {
  enum class Kind { Achievements, Leaderboards } kind = Kind::Achievements;
  std::string title;
  std::string note;  // e.g. why nothing is listed; empty when the rows say it all
  std::vector<ScreenRow> rows;
  // What `note` says, for a game that words it itself.
  enum class Note { None, NotSignedIn, Unavailable } noteKind = Note::None;
};

class IClient {
 public:
  virtual ~IClient() = default;
  // Set-up with the default configuration (no options).
  virtual void Initialize() = 0;
  virtual void SetDebugLogging(bool on) = 0;
  // Makes this the active platform for the general achievement, leaderboard and player calls.
  virtual void Activate() = 0;
  // Signs the local player in; `done(success)` later, once, on the client's thread.
  virtual void Authenticate(std::function<void(bool success)> done) = 0;
  // The player name the next Authenticate signs in with (the player chose a new one). Signs the
  // current player out at once; calls made after it see the new name.
  virtual void SetPlayerName(const std::string& name) = 0;
  // After a successful sign-in; empty before.
  virtual std::string UserName() = 0;
  virtual std::string UserId() = 0;
  // Progress is a percentage (100.0 unlocks). `done(success)` later, on the client's thread.
  virtual void ReportProgress(const std::string& achievementId, double progress,
                              std::function<void(bool success)> done) = 0;
  virtual void ReportScore(int64_t score, const std::string& leaderboardId,
                           std::function<void(bool success)> done) = 0;
  // The platform's screens. The desktop client hands their contents to the presenter the game
  // installed (SetPresenter); a phone platform shows its own.
  virtual void ShowAchievementsUI() = 0;
  virtual void ShowLeaderboardUI() = 0;
};

// Receives a screen to show, on the client's thread.
using Presenter = std::function<void(const Screen&)>;

// A client for a machine without game services: sign-in fails, reports fail, the screens show a
// note saying so. The default shared client.
class UnavailableClient : public IClient {
 public:
  explicit UnavailableClient(Presenter presenter = nullptr) : presenter_(std::move(presenter)) {}
  void Initialize() override {}
  void SetDebugLogging(bool) override {}
  void Activate() override {}
  void Authenticate(std::function<void(bool)> done) override;
  void SetPlayerName(const std::string&) override {}
  std::string UserName() override { return ""; }
  std::string UserId() override { return ""; }
  void ReportProgress(const std::string&, double, std::function<void(bool)> done) override;
  void ReportScore(int64_t, const std::string&, std::function<void(bool)> done) override;
  void ShowAchievementsUI() override;
  void ShowLeaderboardUI() override;

 private:
  Presenter presenter_;
};

// The shared client (never null). SetClient(nullptr) puts the unavailable client back and drops
// the previous one, which lets a desktop client finish and join its thread.
std::shared_ptr<IClient> Client();
void SetClient(std::shared_ptr<IClient> client);

}  // namespace gs
