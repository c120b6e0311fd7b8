#include "clients/gameservices/Records.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "engine/Log.h"

namespace gs {

std::string TrimName(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool ValidPlayerName(const std::string& name) {
  std::string t = TrimName(name);
  if (t.empty() || t.size() > 64) return false;
  return std::none_of(t.begin(), t.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

bool SignInNameUsable(const std::string& name) {
  if (name.empty()) {
    eng::Log::Info("[gameservices] no player name in the settings; not signed in");
    return false;
  }
  if (!ValidPlayerName(name)) {
    eng::Log::Error(
        "[gameservices] the player name in the settings is not usable (1 to 64 printable "
        "characters); not signed in");
    return false;
  }
  return true;
}

std::string NewPlayerId() {
  std::random_device rd;
  std::string id;
  static const char* const HEX = "0123456789abcdef";
  for (int i = 0; i < 20; ++i) id += HEX[rd() & 0x0F];
  return id;
}

std::string FormatProgress(double progress) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f%%", progress);
  return buf;
}

Screen AchievementsScreen(const std::vector<CatalogueEntry>& catalogue, bool signedIn,
                          std::map<std::string, AchievementRecord> kept) {
  Screen s{Screen::Kind::Achievements, "Achievements", "", {}};
  if (!signedIn) {
    s.note = "Not signed in. Set a player name in the settings to keep achievements.";
    s.noteKind = Screen::Note::NotSignedIn;
    kept.clear();
  }
  auto row = [](const std::string& id, const std::string& title, const AchievementRecord& rec) {
    ScreenRow r{title, "", rec.unlocked, id};
    r.progress = rec.progress;
    r.status = rec.unlocked       ? ScreenRow::Status::Unlocked
               : rec.progress > 0 ? ScreenRow::Status::InProgress
                                  : ScreenRow::Status::Locked;
    r.detail = rec.unlocked       ? "Unlocked"
               : rec.progress > 0 ? FormatProgress(rec.progress)
                                  : "Locked";
    return r;
  };
  for (const auto& entry : catalogue) {
    auto it = kept.find(entry.id);
    s.rows.push_back(
        row(entry.id, entry.title, it == kept.end() ? AchievementRecord{} : it->second));
    if (it != kept.end()) kept.erase(it);
  }
  for (const auto& [id, record] : kept) s.rows.push_back(row(id, id, record));
  // What the player has earned comes first; each part keeps the catalogue's order.
  std::stable_partition(s.rows.begin(), s.rows.end(),
                        [](const ScreenRow& r) { return r.achieved; });
  return s;
}

Screen LeaderboardsScreen(const std::vector<CatalogueEntry>& catalogue, bool signedIn,
                          std::map<std::string, int64_t> best) {
  Screen s{Screen::Kind::Leaderboards, "Leaderboards", "", {}};
  if (!signedIn) {
    s.note = "Not signed in. Set a player name in the settings to keep scores.";
    s.noteKind = Screen::Note::NotSignedIn;
    best.clear();
  }
  auto row = [](const std::string& id, const std::string& title, const int64_t* score) {
    ScreenRow r{title, score ? "Best " + std::to_string(*score) : "No score yet", score != nullptr,
                id};
    r.status = score ? ScreenRow::Status::Best : ScreenRow::Status::NoScore;
    r.best = score ? *score : 0;
    return r;
  };
  for (const auto& entry : catalogue) {
    auto it = best.find(entry.id);
    s.rows.push_back(row(entry.id, entry.title, it == best.end() ? nullptr : &it->second));
    if (it != best.end()) best.erase(it);
  }
  for (const auto& [id, score] : best) s.rows.push_back(row(id, id, &score));
  return s;
}

}  // namespace gs
