/*
 * Keeps a player's identity, achievements and best scores in SQLite, with the work queued as jobs
 * for one worker thread. The worker alone touches the database and, once it runs, config_, so
 * neither needs a lock; mutex_ covers what callers share with it, namely the queue, the flags and
 * the signed-in player. A job that needs the database opens it through OpenDatabase, whichever job
 * comes first. Reports and screens look up the player when their job runs, so a sign-in queued
 * ahead of them counts.
 */
#include "clients/gameservices/DesktopGameServices.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>

#include "engine/Log.h"

namespace gs {

namespace {

const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS players(name TEXT PRIMARY KEY, id TEXT NOT NULL UNIQUE);"
    "CREATE TABLE IF NOT EXISTS achievements(player_id TEXT NOT NULL, achievement_id TEXT NOT NULL,"
    " progress REAL NOT NULL, unlocked_at INTEGER, PRIMARY KEY(player_id, achievement_id));"
    "CREATE TABLE IF NOT EXISTS scores(player_id TEXT NOT NULL, leaderboard_id TEXT NOT NULL,"
    " best INTEGER NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY(player_id, leaderboard_id));";

// One prepared statement, finalised on scope exit.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    // A failed prepare leaves stmt_ null, which turns Bind into a no-op and makes Step return
    // SQLITE_ERROR, so callers need to check only Step.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      eng::Log::Error(std::string("[gameservices] cannot prepare a statement: ") +
                      sqlite3_errmsg(db));
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Ok() const { return stmt_ != nullptr; }
  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so v may be a temporary that dies before Step.
    if (stmt_) sqlite3_bind_text(stmt_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, double v) {
    if (stmt_) sqlite3_bind_double(stmt_, i, v);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::string Text(int col) const {
    // An SQL NULL comes back as a null pointer, which must not reach the std::string constructor;
    // it reads as an empty string.
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    return t ? reinterpret_cast<const char*>(t) : "";
  }
  int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  double Real(int col) const { return sqlite3_column_double(stmt_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

DesktopClient::DesktopClient(DesktopConfig config) : config_(std::move(config)) {
  // Trimmed before the thread starts, while no job can be reading config_.
  config_.playerName = TrimName(config_.playerName);
  thread_.Start("game-services worker", [this](eng::StopToken) { Worker(); });
}

DesktopClient::~DesktopClient() {
  {
    // Setting the flag under the mutex means the worker cannot miss it between testing its wait
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // The thread must have ended before the database closes, since the last queued jobs may still
  // write to it.
  thread_.Stop(STOP_BOUND);
  if (db_) sqlite3_close(db_);
}

void DesktopClient::Enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void DesktopClient::Worker() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      // Queued work is finished even when stopping: a report made just before exit is kept.
      if (jobs_.empty()) return;
      // The job is moved out and the lock dropped before it runs, because jobs take mutex_
      // themselves through UserId and Debug and may queue further work.
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

// Queues a marker job and waits for it; as the queue is first in, first out, the earlier jobs have
// run by then. Calling this from a job or callback would block forever, with the worker waiting
// for itself.
void DesktopClient::Flush() {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  Enqueue([&] {
    std::lock_guard lock(m);
    done = true;
    // Notifying while m is held stops Flush from returning and destroying cv during the call.
    cv.notify_all();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
}

void DesktopClient::Debug(const std::string& line) {
  bool on;
  {
    // Takes mutex_ for the flag, so callers must not hold it; the logging itself happens outside
    // the lock.
    std::lock_guard lock(mutex_);
    on = debug_;
  }
  if (on) eng::Log::Info("[gameservices] " + line);
}

void DesktopClient::Initialize() {
  Enqueue([this] { OpenDatabase(); });
}

void DesktopClient::SetDebugLogging(bool on) {
  std::lock_guard lock(mutex_);
  debug_ = on;
}

// Makes one attempt per client. After a failure openTried_ makes later calls return false at once,
// so the error is logged a single time and db_ stays null.
bool DesktopClient::OpenDatabase() {
  if (db_) return true;
  if (openTried_) return false;
  openTried_ = true;
  if (config_.dataDir.empty()) {
    eng::Log::Error(
        "[gameservices] no data folder configured; achievements and scores are not kept");
    return false;
  }
  std::error_code ec;
  // An error here is not checked because a folder that is still missing makes the open below fail,
  // and that is logged.
  std::filesystem::create_directories(config_.dataDir, ec);
  const std::string path = config_.dataDir + "/gameservices.sqlite";
  if (sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    eng::Log::Error("[gameservices] cannot open '" + path +
                    "': " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
    // SQLite usually hands back a handle even when opening fails, and it has to be closed; closing
    // a null one does nothing.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // A statement that finds the file locked by another connection retries for up to 2000 ms before
  // it fails.
  sqlite3_busy_timeout(db_, 2000);
  char* err = nullptr;
  if (sqlite3_exec(db_, SCHEMA, nullptr, nullptr, &err) != SQLITE_OK) {
    eng::Log::Error("[gameservices] '" + path +
                    "' is not usable: " + (err ? err : "unknown error"));
    sqlite3_free(err);
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

// Finds the id kept for this name or makes and stores a new one. The name is the primary key, so
// it cannot gain a second id. An empty result means failure, which Authenticate turns into a
// failed sign-in. The database must be open.
std::string DesktopClient::PlayerIdFor(const std::string& name) {
  {
    Statement find(db_, "SELECT id FROM players WHERE name = ?1");
    find.Bind(1, name);
    if (find.Step() == SQLITE_ROW) return find.Text(0);
  }
  std::string id = NewPlayerId();
  Statement add(db_, "INSERT INTO players(name, id) VALUES(?1, ?2)");
  add.Bind(1, name).Bind(2, id);
  if (add.Step() != SQLITE_DONE) {
    eng::Log::Error(std::string("[gameservices] cannot record the player: ") + sqlite3_errmsg(db_));
    return "";
  }
  return id;
}

void DesktopClient::Authenticate(std::function<void(bool)> done) {
  Enqueue([this, done = std::move(done)] {
    bool ok = false;
    const std::string& name = config_.playerName;
    if (SignInNameUsable(name) && OpenDatabase()) {
      std::string id = PlayerIdFor(name);
      if (!id.empty()) {
        // Name and id change under one lock, which ends before Debug and the callback below, as
        // Debug locks mutex_ again.
        std::lock_guard lock(mutex_);
        signedIn_ = true;
        userName_ = name;
        userId_ = id;
        ok = true;
      }
    }
    Debug(ok ? "signed in as " + name : "sign-in failed");
    if (done) done(ok);
  });
}

// Signs the player out at once on the calling thread, but sends the name through the queue because
// config_ belongs to the worker.
void DesktopClient::SetPlayerName(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    signedIn_ = false;
    userName_.clear();
    userId_.clear();
  }
  // In call order with the other jobs: a sign-in queued after this uses the new name.
  Enqueue([this, name = TrimName(name)] { config_.playerName = name; });
}

std::string DesktopClient::UserName() {
  std::lock_guard lock(mutex_);
  return userName_;
}

std::string DesktopClient::UserId() {
  std::lock_guard lock(mutex_);
  return userId_;
}

void DesktopClient::ReportProgress(const std::string& achievementId, double progress,
                                   std::function<void(bool)> done) {
  Enqueue([this, achievementId, progress, done = std::move(done)] {
    std::string player = UserId();
    bool ok = false;
    if (player.empty()) {
      Debug("not signed in; progress for " + achievementId + " not kept");
    } else if (OpenDatabase()) {
      // Out-of-range reports are pulled in: 140 is kept as 100 and -5 as 0.
      const double p = std::clamp(progress, 0.0, 100.0);
      // Progress never goes back; the first moment it reached 100 stays the unlock time.
      Statement up(db_,
                   "INSERT INTO achievements(player_id, achievement_id, progress, unlocked_at)"
                   " VALUES(?1, ?2, ?3, CASE WHEN ?3 >= 100 THEN ?4 END)"
                   " ON CONFLICT(player_id, achievement_id) DO UPDATE SET"
                   " progress = max(progress, excluded.progress),"
                   " unlocked_at = coalesce(unlocked_at, excluded.unlocked_at)");
      // On a row at 60 with no unlock time, a report of 100 stores 100 and the current time. A
      // later report of 40 leaves both as they are, since max keeps 100 and coalesce keeps the
      // first time.
      up.Bind(1, player)
          .Bind(2, achievementId)
          .Bind(3, p)
          .Bind(4, static_cast<int64_t>(std::time(nullptr)));
      ok = up.Step() == SQLITE_DONE;
      if (!ok)
        eng::Log::Error(std::string("[gameservices] cannot keep an achievement: ") +
                        sqlite3_errmsg(db_));
      else
        Debug("achievement " + achievementId + " at " + FormatProgress(p));
    }
    // Runs on every path, including not signed in and database failure, with mutex_ free so the
    // callback may call the client again.
    if (done) done(ok);
  });
}

void DesktopClient::ReportScore(int64_t score, const std::string& leaderboardId,
                                std::function<void(bool)> done) {
  Enqueue([this, score, leaderboardId, done = std::move(done)] {
    std::string player = UserId();
    bool ok = false;
    if (player.empty()) {
      Debug("not signed in; score for " + leaderboardId + " not kept");
    } else if (OpenDatabase()) {
      // A platform leaderboard keeps each player's best score.
      Statement up(
          db_,
          "INSERT INTO scores(player_id, leaderboard_id, best, updated_at) VALUES(?1, ?2, ?3, ?4)"
          " ON CONFLICT(player_id, leaderboard_id) DO UPDATE SET"
          " updated_at = CASE WHEN excluded.best > best THEN excluded.updated_at ELSE updated_at "
          "END,"
          " best = max(best, excluded.best)");
      // With a best of 500, a report of 450 or 500 leaves the row as it was, while 620 replaces
      // both score and time. SQLite evaluates both assignments against the old row, so their order
      // does not matter.
      up.Bind(1, player)
          .Bind(2, leaderboardId)
          .Bind(3, score)
          .Bind(4, static_cast<int64_t>(std::time(nullptr)));
      ok = up.Step() == SQLITE_DONE;
      if (!ok)
        eng::Log::Error(std::string("[gameservices] cannot keep a score: ") + sqlite3_errmsg(db_));
      else
        Debug("score " + std::to_string(score) + " to " + leaderboardId);
    }
    if (done) done(ok);
  });
}

// Reads the player's rows into a map by achievement id; a stored unlock time marks a record as
// unlocked. Signed out or without a database the map stays empty, and the screen is still built
// from the catalogue.
Screen DesktopClient::BuildAchievements() {
  std::string player = UserId();
  std::map<std::string, AchievementRecord> kept;
  if (!player.empty() && OpenDatabase()) {
    Statement q(
        db_,
        "SELECT achievement_id, progress, unlocked_at FROM achievements WHERE player_id = ?1"
        " ORDER BY achievement_id");
    q.Bind(1, player);
    while (q.Step() == SQLITE_ROW) kept[q.Text(0)] = {q.Real(1), !q.IsNull(2)};
  }
  return AchievementsScreen(config_.achievements, !player.empty(), std::move(kept));
}

Screen DesktopClient::BuildLeaderboards() {
  std::string player = UserId();
  std::map<std::string, int64_t> best;
  if (!player.empty() && OpenDatabase()) {
    Statement q(
        db_,
        "SELECT leaderboard_id, best FROM scores WHERE player_id = ?1 ORDER BY leaderboard_id");
    q.Bind(1, player);
    while (q.Step() == SQLITE_ROW) best[q.Text(0)] = q.Int(1);
  }
  // The signed-in flag is passed separately, so a signed-in player with no scores differs from an
  // anonymous one.
  return LeaderboardsScreen(config_.leaderboards, !player.empty(), std::move(best));
}

void DesktopClient::ShowAchievementsUI() {
  Enqueue([this] {
    Screen s = BuildAchievements();
    // The presenter runs on the worker, so later jobs wait until it returns.
    if (config_.presenter) config_.presenter(s);
  });
}

void DesktopClient::ShowLeaderboardUI() {
  Enqueue([this] {
    Screen s = BuildLeaderboards();
    if (config_.presenter) config_.presenter(s);
  });
}

}  // namespace gs
