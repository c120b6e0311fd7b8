#pragma once
// Command-line options of the game executable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Options {
  std::string dataDir;           // --data-dir; default: the XDG data folder
  std::string assetDir;          // --assets; default: see ResolveAssetDir
  std::string settingsFile;      // --settings; default: <data-dir>/settings.json
  std::string databaseUrl;       // --database-url: overrides the settings' database address
  bool headless = false;         // --headless
  int64_t frames = -1;           // --frames N: run N frames, then quit
  std::string screen;            // --screen NAME: the first screen
  std::optional<uint32_t> seed;  // --seed S
  bool dump = false;             // --dump: print the object tree at exit
  int autoplay = -1;             // --autoplay N: play N rounds
  std::string screenshot;        // --screenshot FILE (desktop): PNG after the last frame
  bool developerKeys = false;    // --developer-keys: the home screen's keys edit the saved progress
  std::optional<int32_t> today;  // --today YYYY-MM-DD: the day the word records count with
  std::vector<std::string> prefsCommand;  // "prefs" subcommand and its arguments
  bool help = false;
  bool version = false;  // --version
};

// Parses argv; on a bad argument fills `error` and returns nullopt.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
std::string UsageText();
// $XDG_DATA_HOME/velmora-tazuline, else ~/.local/share/velmora-tazuline.
std::string DefaultDataDir();

// The folder name of the generated assets in an installed tree: <prefix>/share/games/<this>.
inline constexpr char ASSET_FOLDER_NAME[] = "velmora-tazuline";
// Where the game reads its assets, the first of: --assets, $VT_ASSET_DIR, the installed layout
// beside `executable` (<prefix>/games/tazuline or <prefix>/bin/tazuline reads
// <prefix>/share/games/velmora-tazuline, when that folder holds CREDITS.txt), `buildDefault` (the
// build's own asset folder).
std::string ResolveAssetDir(const Options& o, const std::string& executable,
                            const std::string& buildDefault);
// The running program's own file (/proc/self/exe); empty when the system does not say.
std::string ExecutablePath();
