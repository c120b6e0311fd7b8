#pragma once
// What a game-services client of this machine keeps and shows, whatever it keeps it in: the
// player-name rule, fresh player ids, and the achievement and leaderboard screens built from the
// catalogue and the signed-in player's records. The desktop (SQLite) and browser (localStorage)
// clients share it, so both show the same screens.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "clients/gameservices/GameServices.h"

namespace gs {

struct CatalogueEntry {
  std::string id;
  std::string title;
};

struct AchievementRecord {
  double progress = 0;  // 0 to 100; never goes back
  bool unlocked = false;
};

// Spaces, tabs and line ends cut from both ends.
std::string TrimName(const std::string& name);
// A player name a client accepts: 1 to 64 bytes of printable UTF-8 after trimming.
bool ValidPlayerName(const std::string& name);
// True when the settings' player name can sign in; when not, logs why (no name, or not a valid
// one) and is false.
bool SignInNameUsable(const std::string& name);
// A fresh player id: 20 hexadecimal digits from the system's random source.
std::string NewPlayerId();
// "40%" for a progress of 40.
std::string FormatProgress(double progress);

// The catalogue's entries in order, then records outside it by id. `signedIn` false: no rows
// are kept and the note says how to sign in.
Screen AchievementsScreen(const std::vector<CatalogueEntry>& catalogue, bool signedIn,
                          std::map<std::string, AchievementRecord> kept);
Screen LeaderboardsScreen(const std::vector<CatalogueEntry>& catalogue, bool signedIn,
                          std::map<std::string, int64_t> best);

}  // namespace gs
