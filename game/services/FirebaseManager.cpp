#include "game/services/FirebaseManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/screens/Helper.h"
#include "game/services/LeaderboardReaders.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

namespace {

// The more-apps reader's; the leaderboard's skips each unreadable row and says it once per kind.
const std::string BAD_DATA_LOG =
    "Bad data in sample.  Did you forget to call SetEditorDatabaseUrl with your project id?";
const std::string BAD_DATA_POPUP = "Bad data";
const std::string DEPENDENCIES_FAILED = "Could not resolve all Firebase dependencies: ";
const std::string TRANSACTION_COMPLETE = "Transaction complete.";
// The built-in database address: empty names the embedded database of the data folder. A
// deployment's address arrives in the app's configuration (InstallDatabase) and wins.
const std::string DATABASE_URL_BUILT_IN = "";

// The World whose main-thread queue receives the client threads' UI steps. A callback may still
// be running while the World goes, so posting goes through this lock and stops once the World is
// detached. Shutdown joins every client thread before main returns, so nothing posts at exit.
struct MainThreadQueue {
  std::mutex mutex;
  eng::World* world = nullptr;
};

MainThreadQueue& Queue() {
  static MainThreadQueue queue;
  return queue;
}

// Submissions not yet answered, so the shutdown can give them their grace and name the ones it
// cancels.
struct Submission {
  std::string name;
  int32_t score;
  rtdb::Task<rtdb::DataSnapshot> task;
};

struct Submissions {
  std::mutex mutex;
  std::vector<Submission> inFlight;
};

Submissions& InFlight() {
  static Submissions submissions;
  return submissions;
}

void AttachMainThread(eng::World* world) {
  std::lock_guard lock(Queue().mutex);
  Queue().world = world;
}

void PostToMainThread(std::function<void()> fn) {
  std::lock_guard lock(Queue().mutex);
  if (Queue().world) Queue().world->Post(std::move(fn));
}

struct Subscriptions {
  rtdb::ListenerHandle leaderboard;
  rtdb::ListenerHandle moreApps;
};

Subscriptions& Listeners() {
  static Subscriptions subscriptions;
  return subscriptions;
}

// Kinds of unreadable rows the leaderboard reader has said, so a stranger's bad row is one error
// line per session, not one per change of the board. Reset by Shutdown.
struct SkippedKinds {
  std::mutex mutex;
  std::array<bool, ROW_FAULT_KINDS> said{};
};

SkippedKinds& Skipped() {
  static SkippedKinds kinds;
  return kinds;
}

// Set while Shutdown closes the database: the submissions it cancels are said there, once.
std::atomic<bool>& Quitting() {
  static std::atomic<bool> quitting{false};
  return quitting;
}

// Set while a dependency check is under way, so the process's start and the home screen's load in
// the same frame make one check, and a check that failed is tried again by a later load.
std::atomic<bool>& CheckUnderWay() {
  static std::atomic<bool> checking{false};
  return checking;
}

// Main thread.
std::function<void()>& ChangeObserver() {
  static std::function<void()> observer;
  return observer;
}

void Changed() {
  if (ChangeObserver()) ChangeObserver()();
}

std::unique_ptr<FirebaseManager>& SharedInstance() {
  static std::unique_ptr<FirebaseManager> shared;
  return shared;
}

// Replaces the contents of one of Game's lists; main thread.
template <class Row>
void ReplaceRows(std::shared_ptr<std::vector<Row>>& list, std::vector<Row> rows) {
  if (!list) list = std::make_shared<std::vector<Row>>();
  *list = std::move(rows);
}

}  // namespace

void FirebaseManager::InstallDatabase(const rtdb::Config& config) {
  rtdb::FirebaseApp::Configure(config);
}

void FirebaseManager::Shutdown(std::chrono::milliseconds submissionGrace) {
  AttachMainThread(nullptr);
  Listeners().leaderboard.Remove();
  Listeners().moreApps.Remove();
  // What the player did last is not lost: a submission in flight gets its grace to be answered.
  std::vector<Submission> inFlight;
  {
    std::lock_guard lock(InFlight().mutex);
    inFlight.swap(InFlight().inFlight);
  }
  Quitting() = true;
  const auto deadline = std::chrono::steady_clock::now() + submissionGrace;
  std::vector<const Submission*> late;
  for (const Submission& s : inFlight) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!s.task.Wait(std::max(left, std::chrono::milliseconds(0)))) late.push_back(&s);
  }
  rtdb::FirebaseApp::DefaultInstance().Shutdown();  // cancels what is left; joins its threads
  for (const Submission* s : late) {
    if (!s->task.Result()) {  // not answered in the meantime either
      eng::Log::Error("[leaderboard] the quit cancelled the submission of " + s->name +
                      "'s score " + std::to_string(s->score) + " (no answer within " +
                      std::to_string(submissionGrace.count()) + " ms)");
    }
  }
  SharedInstance().reset();
  CheckUnderWay() = false;
  {
    std::lock_guard lock(Skipped().mutex);
    Skipped().said.fill(false);
  }
  Quitting() = false;
}

FirebaseManager* FirebaseManager::instance() { return SharedInstance().get(); }

bool FirebaseManager::Checking() { return CheckUnderWay(); }

void FirebaseManager::SetChangeObserver(std::function<void()> observer) {
  ChangeObserver() = std::move(observer);
}

void FirebaseManager::Start(eng::World& world) {
  // The check makes the shared instance once it begins (not while the device is offline).
  if (FirebaseManager* shared = instance())
    shared->FirebaseCheckDependencies(world);
  else
    FirebaseManager().FirebaseCheckDependencies(world);
}

void FirebaseManager::FirebaseCheckDependencies(eng::World& world) {
  if (Game::instance()->GetFirebaseInit() || CheckUnderWay()) return;
  // Offline: silent, and nothing is retried until the home screen loads again.
  if (world.GetReachability() == eng::Reachability::NotReachable) return;

  if (!SharedInstance()) SharedInstance() = std::make_unique<FirebaseManager>();
  AttachMainThread(&world);
  CheckUnderWay() = true;
  rtdb::FirebaseApp::CheckDependenciesAsync().ContinueWith(
      [](const rtdb::Task<rtdb::DependencyStatus>& task) {
        std::optional<rtdb::DependencyStatus> status = task.Result();
        if (status && *status == rtdb::DependencyStatus::Available) {
          // Still under way until InitializeFirebase has subscribed, on the main thread.
          PostToMainThread([] {
            CheckUnderWay() = false;
            if (FirebaseManager* shared = instance()) shared->InitializeFirebase();
          });
          return;
        }
        // A later home-screen load checks again.
        CheckUnderWay() = false;
        const std::string name =
            status ? std::string(rtdb::DependencyStatusName(*status)) : task.Exception();
        eng::Log::Error(DEPENDENCIES_FAILED + name);
        PostToMainThread([name] {
          Helper::PopUp(DEPENDENCIES_FAILED + name);
          Changed();
        });
      });
}

void FirebaseManager::InitializeFirebase() {
  Game* game = Game::instance();
  // Two home-screen loads during one slow check both reach here; the first one subscribes.
  if (game->GetFirebaseInit()) return;

  rtdb::FirebaseApp& app = rtdb::FirebaseApp::DefaultInstance();
  app.SetDatabaseUrl(DATABASE_URL_BUILT_IN);
  const std::string configured = app.Options().DatabaseUrl;
  if (!configured.empty()) app.SetDatabaseUrl(configured);

  game->_Leaderboard = std::make_shared<std::vector<Leaderboard>>();
  game->_MoreApps = std::make_shared<std::vector<MoreApps>>();

  rtdb::Database& database = app.GetDatabase();
  Listeners().leaderboard = database.GetReference(_LeaderboardRefDB)
                                .OrderByChild("score")
                                .ValueChanged(&FirebaseManager::HandleLeaderboardValueChanged);
  Listeners().moreApps = database.GetReference(_MoreAppsRefDB)
                             .ValueChanged(&FirebaseManager::HandleMoreAppsValueChanged);
  game->SetFirebaseInit(true);
  eng::Log::Info("[leaderboard] connected; the board is read as it changes");
  Changed();
}

void FirebaseManager::HandleLeaderboardValueChanged(const rtdb::Query&,
                                                    const rtdb::ValueChangedEventArgs& event) {
  if (const rtdb::DatabaseError* error = event.Error()) {
    const std::string message = error->message;
    eng::Log::Error(message);
    PostToMainThread([message] {
      Helper::PopUp(message);
      Helper::DestroyLoading();
    });
    return;
  }
  LeaderboardRead read = ReadLeaderboard(event.Snapshot());
  for (size_t kind = 0; kind < read.skipped.size(); ++kind) {
    if (read.skipped[kind] == 0) continue;
    {
      std::lock_guard lock(Skipped().mutex);
      if (Skipped().said[kind]) continue;
      Skipped().said[kind] = true;
    }
    // Names stay out of it: they are strangers' text, of any length.
    eng::Log::Error("[leaderboard] skipped " + std::to_string(read.skipped[kind]) +
                    " row(s) the game cannot read (" + RowFaultText(static_cast<RowFault>(kind)) +
                    "); they stay on the board as they are, and rows like them are skipped "
                    "without another line");
  }
  for (const Leaderboard& row : read.rows) eng::Log::Info(LoggedRow(row));
  PostToMainThread([read = std::move(read)]() mutable {
    ReplaceRows(Game::instance()->_Leaderboard, std::move(read.rows));
    Changed();
    if (!read.hadChildren) return;  // an absent or empty node leaves the overlay alone
    Helper::DestroyLoading();
  });
}

void FirebaseManager::HandleMoreAppsValueChanged(const rtdb::Query&,
                                                 const rtdb::ValueChangedEventArgs& event) {
  if (const rtdb::DatabaseError* error = event.Error()) {
    const std::string message = error->message;
    eng::Log::Error(message);
    PostToMainThread([message] { Helper::PopUp(message); });
    return;
  }
  ReaderResult<MoreApps> read = ReadMoreApps(event.Snapshot());
  if (read.badData) eng::Log::Error(BAD_DATA_LOG);
  for (const MoreApps& entry : read.rows) eng::Log::Info(LoggedName(entry._Name));
  PostToMainThread([read = std::move(read)]() mutable {
    ReplaceRows(Game::instance()->_MoreApps, std::move(read.rows));
    if (!read.hadChildren) return;
    if (read.badData) Helper::PopUp(BAD_DATA_POPUP);
    Helper::DestroyLoading();
  });
}

void FirebaseManager::AddScore(const std::string& name, int32_t score) {
  _Name = name;
  _Score = score;
  rtdb::DatabaseReference reference =
      rtdb::FirebaseApp::DefaultInstance().GetDatabase().GetReference(_LeaderboardRefDB);
  // Whether the step's last answer was its own abort: the task's exception is then the step's
  // reason (a data fault it has logged, or an ordinary refusal), not the database's.
  auto stepAborted = std::make_shared<std::atomic<bool>>(false);
  rtdb::Task<rtdb::DataSnapshot> task = reference.RunTransaction(
      [name, score, max = _MaxScoreShow, stepAborted](const rtdb::MutableData& current) {
        AddScoreOutcome outcome = AddScoreTransaction(current, name, score, max);
        if (!outcome.error.empty()) eng::Log::Error("[leaderboard] " + outcome.error);
        *stepAborted = !outcome.result.IsSuccess();
        return outcome.result;
      });
  {
    std::lock_guard lock(InFlight().mutex);
    std::erase_if(InFlight().inFlight, [](const Submission& s) { return s.task.IsCompleted(); });
    InFlight().inFlight.push_back({name, score, task});
  }
  task.ContinueWith([name, score, stepAborted](const rtdb::Task<rtdb::DataSnapshot>& task) {
    if (!task.IsFaulted()) return eng::Log::Info(TRANSACTION_COMPLETE);
    if (*stepAborted || Quitting()) return eng::Log::Info(task.Exception());
    // The database refused it or could not be reached: the server's reason is in the text.
    eng::Log::Error("[leaderboard] the submission of " + name + "'s score " +
                    std::to_string(score) + " failed: " + task.Exception());
  });
}

AddScoreOutcome FirebaseManager::AddScoreTransaction(const rtdb::MutableData& current,
                                                     const std::string& name, int32_t score,
                                                     int32_t maxScoreShow) {
  return ::AddScoreTransaction(current, name, score, Game::instance()->_Username.Get(),
                               maxScoreShow);
}
