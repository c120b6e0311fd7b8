#include "clients/gameservices/WebGameServices.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace gs {

using nlohmann::json;

// The item: {"players": {name: id}, "achievements": {playerId: {id: {"progress": p,
// "unlocked_at": t}}}, "scores": {playerId: {id: {"best": n, "updated_at": t}}}}.
struct WebClient::Loaded {
  json doc = json::object();
};

namespace {

constexpr const char* ITEM = "records";

bool Shaped(const json& doc) {
  if (!doc.is_object()) return false;
  for (const char* part : {"players", "achievements", "scores"})
    if (doc.contains(part) && !doc[part].is_object()) return false;
  return true;
}

// The object under `key`, made one when it is missing or not an object (a damaged part of the item
// is replaced rather than read).
json& Child(json& parent, const std::string& key) {
  json& child = parent[key];
  if (!child.is_object()) child = json::object();
  return child;
}

const json& ObjectOrEmpty(const json& v) {
  static const json* empty = new json(json::object());
  return v.is_object() ? v : *empty;
}

}  // namespace

WebClient::WebClient(WebConfig config) : config_(std::move(config)) {
  config_.playerName = TrimName(config_.playerName);
}

void WebClient::Debug(const std::string& line) {
  if (debug_) eng::Log::Info("[gameservices] " + line);
}

void WebClient::Later(std::function<void(bool)> done, bool ok) {
  if (!done) return;
  if (config_.post)
    config_.post([done = std::move(done), ok] { done(ok); });
  else
    done(ok);
}

bool WebClient::Load(Loaded& out) {
  const std::string key = config_.prefix + ITEM;
  if (!config_.storage) {
    eng::Log::Error("[gameservices] no storage; achievements and scores are not kept");
    return false;
  }
  std::string error;
  std::optional<std::string> text = config_.storage->Get(key, &error);
  if (!text) {
    if (!error.empty()) {
      eng::Log::Error("[gameservices] cannot read '" + key + "': " + error);
      return false;
    }
    out.doc = json::object();
    return true;
  }
  json doc = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!Shaped(doc)) {
    eng::Log::Error("[gameservices] '" + key +
                    "' is not usable (not this game's records); it is left as it is");
    return false;
  }
  out.doc = std::move(doc);
  return true;
}

bool WebClient::Save(const Loaded& records, const std::string& what) {
  std::string error;
  if (config_.storage->Set(config_.prefix + ITEM,
                           records.doc.dump(-1, ' ', false, json::error_handler_t::replace),
                           &error))
    return true;
  eng::Log::Error("[gameservices] the browser refused to keep " + what + " (" + error + ")");
  return false;
}

void WebClient::SetPlayerName(const std::string& name) {
  config_.playerName = TrimName(name);
  userName_.clear();
  userId_.clear();
}

void WebClient::Authenticate(std::function<void(bool)> done) {
  bool ok = false;
  const std::string& name = config_.playerName;
  Loaded records;
  if (SignInNameUsable(name) && Load(records)) {
    json& players = Child(records.doc, "players");
    auto it = players.find(name);
    std::string id = it != players.end() && it->is_string() ? it->get<std::string>() : "";
    if (id.empty()) {
      id = NewPlayerId();
      players[name] = id;
      if (!Save(records, "the player")) id.clear();
    }
    if (!id.empty()) {
      userName_ = name;
      userId_ = id;
      ok = true;
    }
  }
  Debug(ok ? "signed in as " + name : "sign-in failed");
  Later(std::move(done), ok);
}

void WebClient::ReportProgress(const std::string& achievementId, double progress,
                               std::function<void(bool)> done) {
  bool ok = false;
  Loaded records;
  if (userId_.empty()) {
    Debug("not signed in; progress for " + achievementId + " not kept");
  } else if (Load(records)) {
    const double p = std::clamp(progress, 0.0, 100.0);
    json& entry = Child(Child(Child(records.doc, "achievements"), userId_), achievementId);
    double before = entry.contains("progress") && entry["progress"].is_number()
                        ? entry["progress"].get<double>()
                        : 0.0;
    // Progress never goes back; the first moment it reached 100 stays the unlock time.
    entry["progress"] = std::max(before, p);
    if (p >= 100 && !(entry.contains("unlocked_at") && entry["unlocked_at"].is_number()))
      entry["unlocked_at"] = static_cast<int64_t>(std::time(nullptr));
    ok = Save(records, "an achievement");
    if (ok) Debug("achievement " + achievementId + " at " + FormatProgress(p));
  }
  Later(std::move(done), ok);
}

void WebClient::ReportScore(int64_t score, const std::string& leaderboardId,
                            std::function<void(bool)> done) {
  bool ok = false;
  Loaded records;
  if (userId_.empty()) {
    Debug("not signed in; score for " + leaderboardId + " not kept");
  } else if (Load(records)) {
    // A platform leaderboard keeps each player's best score.
    json& entry = Child(Child(Child(records.doc, "scores"), userId_), leaderboardId);
    bool had = entry.contains("best") && entry["best"].is_number_integer();
    if (!had || score > entry["best"].get<int64_t>()) {
      entry["best"] = score;
      entry["updated_at"] = static_cast<int64_t>(std::time(nullptr));
    }
    ok = Save(records, "a score");
    if (ok) Debug("score " + std::to_string(score) + " to " + leaderboardId);
  }
  Later(std::move(done), ok);
}

void WebClient::Present(Screen s) {
  if (!config_.presenter) return;
  auto presenter = config_.presenter;
  if (config_.post)
    config_.post([presenter, s = std::move(s)] { presenter(s); });
  else
    presenter(s);
}

void WebClient::ShowAchievementsUI() {
  std::map<std::string, AchievementRecord> kept;
  Loaded records;
  if (!userId_.empty() && Load(records)) {
    const json& mine =
        records.doc.value("achievements", json::object()).value(userId_, json::object());
    for (auto& [id, entry] : ObjectOrEmpty(mine).items()) {
      if (!entry.is_object()) continue;
      AchievementRecord r;
      if (entry.contains("progress") && entry["progress"].is_number())
        r.progress = entry["progress"].get<double>();
      r.unlocked = entry.contains("unlocked_at") && entry["unlocked_at"].is_number();
      kept[id] = r;
    }
  }
  Present(AchievementsScreen(config_.achievements, !userId_.empty(), std::move(kept)));
}

void WebClient::ShowLeaderboardUI() {
  std::map<std::string, int64_t> best;
  Loaded records;
  if (!userId_.empty() && Load(records)) {
    const json& mine = records.doc.value("scores", json::object()).value(userId_, json::object());
    for (auto& [id, entry] : ObjectOrEmpty(mine).items())
      if (entry.is_object() && entry.contains("best") && entry["best"].is_number_integer())
        best[id] = entry["best"].get<int64_t>();
  }
  Present(LeaderboardsScreen(config_.leaderboards, !userId_.empty(), std::move(best)));
}

}  // namespace gs
