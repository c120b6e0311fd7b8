#pragma once
// The online leaderboard service: once per process, when the device is online, it checks the
// database client and subscribes readers that keep Game's `_Leaderboard` (highest score first) and
// `_MoreApps` equal to the database's "leaderboard" and "more_apps" nodes; `AddScore` submits a
// score with a transaction that keeps "leaderboard" a list of at most 25 rows, one per name, never
// lowered (AddScoreTransaction.h). Every stored row is a stranger's: rows the game cannot read are
// skipped by the reader and kept by the step.
//
// Services::Start runs `Start` with the process, whichever screen comes first; a start that found
// the device offline, or whose check failed, is tried again each time the home screen loads
// (Services::OnHomeLoaded). The class-wide shared instance belongs to no object: submissions come
// from the quiz screen, the rows are read by the home screen's panel.
//
// Threads: the dependency check's result and transaction results arrive in task continuations and
// the readers' events on the database's client thread. Pop-ups, the loading overlay, Game's lists
// and set-up flag are changed only on the main thread, through the World's main-thread queue.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "clients/rtdb/App.h"
#include "clients/rtdb/Database.h"
#include "game/services/AddScoreTransaction.h"
#include "game/services/BoardRule.h"
#include "game/state/Const.h"

namespace eng {
class World;
}

class FirebaseManager {
 public:
  FirebaseManager() = default;

  // The deployment's database, installed by the app before the first screen loads: an empty
  // address names the embedded database of `config.DataDir`, otherwise the hosted (or local
  // tazuline-db) address with its access token. Tests install a fresh one per test.
  static void InstallDatabase(const rtdb::Config& config);
  // How long the shutdown lets submissions still in flight finish before it cancels them.
  static constexpr std::chrono::milliseconds SUBMISSION_GRACE{3000};

  // Stops posting to the current World, gives the submissions still in flight up to
  // `submissionGrace` to be answered (each one cancelled after it is logged as an error with its
  // name and score), and closes the database (listeners end, its threads are joined). Call
  // before the World is destroyed (Services::Cleanup). A later start-up begins from scratch (the
  // shared instance is dropped).
  // It blocks the calling thread, so a main loop that runs the database must pass no grace.
  static void Shutdown(std::chrono::milliseconds submissionGrace = SUBMISSION_GRACE);

  // The service object that began the start-up; nullptr before.
  static FirebaseManager* instance();
  // A dependency check is under way (the start has begun and not yet answered).
  static bool Checking();
  // Called on the main thread after every change of Game's `_Leaderboard` or of the service's
  // state (TreeBoard tells the game's board listeners); nullptr: none. Main thread.
  static void SetChangeObserver(std::function<void()> observer);

  // FirebaseCheckDependencies on `world` (which makes the shared instance when it begins).
  static void Start(eng::World& world);

  // Start-up; does nothing when already initialised, while a check is under way, or when the
  // device is offline. The readers' main-thread steps go to `world`'s queue.
  void FirebaseCheckDependencies(eng::World& world);
  // Transactional submission to "leaderboard". Each submission carries its own name and score.
  void AddScore(const std::string& name, int32_t score);

 private:
  void InitializeFirebase();
  static void HandleLeaderboardValueChanged(const rtdb::Query& sender,
                                            const rtdb::ValueChangedEventArgs& event);
  static void HandleMoreAppsValueChanged(const rtdb::Query& sender,
                                         const rtdb::ValueChangedEventArgs& event);
  // The update step of one submission; reads the signed-in name under its lock.
  static AddScoreOutcome AddScoreTransaction(const rtdb::MutableData& current,
                                             const std::string& name, int32_t score,
                                             int32_t maxScoreShow);

  std::string _MoreAppsRefDB = "more_apps";
  std::string _LeaderboardRefDB = "leaderboard";
  int32_t _MaxScoreShow = LEADERBOARD_MAX_SCORE_SHOW;
  // The latest submission, for inspection; its transaction works from its own copy.
  int32_t _Score = 0;
  std::string _Name = Const::VALUE_FIREBASE_LEADERBOARD_USERNAME;
};
