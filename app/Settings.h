#pragma once
// The deployment's settings: one JSON file (--settings FILE, default <data-dir>/settings.json).
// Every key is optional; a missing file, a missing key, and a key with a bad value all fall back to
// the default below, and every problem is one error line in the log naming the key. A file that is
// not JSON, or whose top level is not an object, is an error and all defaults apply.
//
//   key                          type     default
//   store_host                   string   "https://play.google.com"   (http or https)
//   package_name                 string   "com.velmoratazuline.quiz"  (rate buttons' store page)
//   developer_id                 string   "Velmora+Tazuline+Studio"   (more-games store page)
//   database_url                 string   ""  (empty: the embedded database in the data folder;
//                                             else https://..., or http:// of a loopback address;
//                                             in the browser also "/": the server that served
//                                             the page). A value that cannot be used turns
//                                             the online leaderboard off (logged, and the
//                                             game's pop-up), never the embedded one
//   database_token               string   ""  (or the environment variable VT_DATABASE_TOKEN,
//                                             which wins; never logged, never a command-line flag)
//   database_token_type          string   "auth" (sent as auth=: a database secret or an ID
//                                             token) or "access_token" (an OAuth2 access token)
//   rewarded_video_ad_unit_id    string   "velmora-tazuline-rewarded-video"
//   game_services_ids            object   the eight identifiers by constant name:
//                                         achievement_solved_it, achievement_level_1,
//                                         achievement_level_5, achievement_removed,
//                                         achievement_level_50, achievement_exposed,
//                                         leaderboard_velmora_tazuline, achievement_level_10
//                                         (defaults: the desktop build's own, see GPGSIds.h)
//   player_name                  string   ""  (empty: game-services sign-in fails; 1 to 64
//                                             printable characters)
//   demo_ads                     bool     false (true: the desktop demo video is offered)
//   reachability                 string   "auto" ("auto": local network while a non-loopback
//                                             interface is up; "local" or "none" force it)
//   developer_keys               bool     false (true: the home screen's keys A, S, D and F edit
//                                             the saved progress; for developers only)
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ReachabilityMode.h"
#include "clients/gameservices/Records.h"
#include "clients/rtdb/App.h"
#include "game/services/Services.h"

struct Settings {
  std::string storeHost = "https://play.google.com";
  std::string packageName = "com.velmoratazuline.quiz";
  std::string developerId = "Velmora+Tazuline+Studio";
  std::string databaseUrl;
  // Set (why, never quoting the address) when database_url was given but cannot be used: the
  // online leaderboard is then off, rather than the embedded one.
  std::string databaseUrlRefused;
  std::string databaseToken;
  std::string databaseTokenType = "auth";
  std::string rewardedVideoAdUnitId = "velmora-tazuline-rewarded-video";
  // By constant name; holds all eight after loading.
  std::map<std::string, std::string> gameServicesIds;
  std::string playerName;
  bool demoAds = false;
  ReachabilityMode reachability = ReachabilityMode::Auto;
  bool developerKeys = false;
};

struct SettingsResult {
  Settings settings;
  bool fileFound = false;
  std::vector<std::string> errors;  // one line each, ready for the log; never carries the token
};

// The defaults, game-services ids included.
Settings DefaultSettings();
// Who reads the settings: the browser build also takes a database address that is a path on the
// page's own server ("/").
enum class SettingsReader { Desktop, Browser };

// Parses settings text (the file's content); `source` names it in the messages.
SettingsResult ParseSettings(const std::string& text, const std::string& source,
                             SettingsReader reader = SettingsReader::Desktop);
// Reads the file at `path` (missing: defaults, no error), then applies `envToken` (the value of
// VT_DATABASE_TOKEN, or nullptr) over the file's token when it is not empty.
SettingsResult LoadSettings(const std::string& path, const char* envToken);

// Sets one string key of the settings file at `path`, keeping every other key and value as they
// are: the file is read, changed and written to a temporary file beside it, which then replaces
// it, so a crash leaves either the old file or the new one. The new file keeps the old one's
// permissions (it may hold the database token); a missing file is made with this one key,
// readable by its owner only (0600). A file that cannot be read or is not a JSON object is left
// alone: false, and `error` says why (never quoting the file, which may hold the database token).
bool SaveSettingString(const std::string& path, const std::string& key, const std::string& value,
                       std::string* error);

// The online leaderboard database's client configuration as the settings give it: the address,
// the token and how the token is sent. The desktop and the browser both start from it; each then
// adds what is its own (the data folder and re-reading the token; the page's origin for "/" and
// the main-loop executors).
rtdb::Config DatabaseClientConfig(const Settings& settings);

// What both executables (desktop and browser) hand the process's services from the settings: the
// store addresses, the ad-unit id, the game-services ids, the developer keys' switch (which the
// desktop's --developer-keys may turn on afterwards), the player name, the database's address
// and token (DatabaseClientConfig) and the placement client (the demo video when switched on).
// Each platform then adds what is its own: the game-services client, how a player name is kept,
// the database's data folder or executors, and its part of the clean-up.
ServicesConfig ServicesConfigFromSettings(const Settings& settings, std::string creditsText);
// The game-services catalogue the clients list on their screens, in the order they are shown,
// with the ids the settings give (the built-in ones where they give none).
void GameServicesCatalogue(const Settings& settings, std::vector<gs::CatalogueEntry>& achievements,
                           std::vector<gs::CatalogueEntry>& leaderboards);
