#pragma once
// The process's services: one set-up and one clean-up for everything process-wide the game uses
// (deployment values, the credits text, the player name and how to save it, the developer keys'
// switch, the game-services client, the placement and reward-event clients, the leaderboard's
// database, the sound service's clips and the shared state in Game). The desktop's and the
// browser's main both call them; what differs between the two comes in through ServicesConfig.
//
// Order in a process:
//   Setup(config)        before the World exists: installs the clients and values;
//   Start(world)         once the World exists, before its first screen: the services start
//                        (the rewarded video is requested, the game services sign in, the
//                        leaderboard connects when the device is online), whichever screen comes
//                        first;
//   OnHomeLoaded(world)  each time the home screen loads: a leaderboard start that found the
//                        device offline, or whose check failed, is tried again (a check the
//                        process's start began counts as the first home screen's);
//   Cleanup()            before the World goes: the orderly shutdown below, then every
//                        process-wide value back to its built-in default, so a test process can
//                        play several first launches (a test resets the process through it).
//
// Main thread only.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "clients/ads/Ads.h"
#include "clients/gameservices/GameServices.h"
#include "clients/rtdb/App.h"
#include "game/ads/AdsManager.h"
#include "game/services/FirebaseManager.h"
#include "game/services/PlayerName.h"
#include "game/services/ScoreBoard.h"
#include "game/state/Const.h"

namespace eng {
class World;
}

struct ServicesConfig {
  // --- Deployment values ---------------------------------------------------------------------
  Const::StoreSettings store;
  std::string rewardedVideoAdUnitId = AdsManager::DEFAULT_REWARDED_VIDEO_AD_UNIT_ID;
  // Game-services ids by their GPGSIds name; an id not named keeps its built-in value.
  std::map<std::string, std::string> gameServicesIds;
  bool developerKeys = false;
  // The credits panel's text; empty shows a short note.
  std::string creditsText;
  // The player name in force at start ("" when none) and how a name set in the game is kept
  // (nullptr: it is not kept, which a change logs).
  std::string playerName;
  PlayerName::Saver savePlayerName;

  // --- Clients ---------------------------------------------------------------------------------
  // The leaderboard's database: an empty address is the embedded one of `database.DataDir`.
  rtdb::Config database;
  // The game-services client; nullptr: the unavailable client.
  std::shared_ptr<gs::IClient> gameServices;
  // The placement client; nullptr: never ready (the end-of-round panel offers sharing).
  std::shared_ptr<ads::IPlacementClient> placement;
  // The reward-event client; nullptr: the desktop's.
  std::shared_ptr<ads::RewardBasedVideoAd> rewardEvents;
  // The leaderboard the game names; nullptr: the tree database's (TreeBoard, on `database`).
  std::unique_ptr<ScoreBoard> board;

  // --- The platform's part of the clean-up (see Cleanup) ----------------------------------------
  // How long submissions in flight may take at quit. A main loop that delivers the database's
  // answers cannot wait for them: the browser passes 0 and drains the loop instead.
  std::chrono::milliseconds submissionGrace = FirebaseManager::SUBMISSION_GRACE;
  // Runs what the clients owe the game once more, before the database closes (the browser's
  // main loop); none where the clients have threads of their own.
  std::function<void()> drainClients;
  // Joins the reachability monitor (the desktop's thread); none where the platform answers.
  std::function<void()> stopReachability;
  // The network library's global clean-up, once no client uses it (the desktop's libcurl).
  std::function<void()> releaseNetwork;
};

class Services {
 public:
  Services() = delete;

  // Installs `config` (see the order above). Setting up twice without a Cleanup in between is
  // misuse (asserted).
  static void Setup(ServicesConfig config);
  // Starts the services on `world`, whose main-thread queue then receives the clients'
  // callbacks. Once per set-up.
  static void Start(eng::World& world);
  // The home screen has loaded: the leaderboard's start is tried again when it has not
  // happened (offline at start, or its check failed) and no check is under way.
  static void OnHomeLoaded(eng::World& world);

  // The orderly shutdown. The frame loop ends the same way for the window's close, the Exit
  // button and --frames; main then calls this before the World goes, and after it nothing of the
  // clients runs. In this order:
  //   1. Client callbacks stop reaching the World (the main-thread queues are detached), and the
  //      leaderboard's listeners are removed.
  //   2. Leaderboard submissions still in flight get `submissionGrace`
  //      (FirebaseManager::SUBMISSION_GRACE, 3 s, on the desktop) to be answered; each one still
  //      open is then cancelled and logged as an error with its name and score. (The browser
  //      drains its main loop once instead, and passes no grace.)
  //   3. The database closes: the request under way is cancelled, its listener, worker and event
  //      threads and the dependency check's executor are joined, each within
  //      rtdb::EXECUTOR_CLOSE_BOUND (2 s).
  //   4. The game-services worker finishes its queued reports (kept in SQLite) and is joined
  //      within gs::DesktopClient::STOP_BOUND (2 s); the placement and reward-event clients go.
  //   5. The reachability monitor is joined within ReachabilityMonitor::STOP_BOUND (1 s).
  //   6. libcurl's global clean-up, now that no curl user is left.
  //   7. Every process-wide value goes back to its built-in default (the deployment values, the
  //      credits, the player name, the developer keys, the reported achievements, Game and the
  //      sound service's clips, the board), so the next Setup starts a fresh process.
  // A thread that overruns its bound is logged as an error by name and still joined: nothing is
  // detached, and nothing runs in the exit handlers. The backend's own (audio opener, link
  // openers) end when main destroys it, and main joins any thread handed over last
  // (eng::JoinLeftoverThreads) before it returns. Idempotent, and harmless without a Setup.
  static void Cleanup();

  // The leaderboard the game names (the quiz's win, the home screen, the board panel): the one
  // ServicesConfig::board gave, else the tree database's. Never null.
  static ScoreBoard& Board();

  static bool IsSetUp();
};
