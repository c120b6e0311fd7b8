#include "app/Options.h"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "game/state/Review.h"

namespace {
bool ParseInt(const std::string& s, int64_t min, int64_t max, int64_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno || *end || v < min || v > max) return false;
  out = v;
  return true;
}
}  // namespace

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/velmora-tazuline";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/velmora-tazuline";
  return "./velmora-tazuline-data";
}

std::string ResolveAssetDir(const Options& o, const std::string& executable,
                            const std::string& buildDefault) {
  if (!o.assetDir.empty()) return o.assetDir;
  if (const char* env = std::getenv("VT_ASSET_DIR"); env && *env) return env;
  if (!executable.empty()) {
    namespace fs = std::filesystem;
    const fs::path installed =
        fs::path(executable).parent_path().parent_path() / "share" / "games" / ASSET_FOLDER_NAME;
    std::error_code ec;
    if (fs::is_regular_file(installed / "CREDITS.txt", ec)) return installed.string();
  }
  return buildDefault;
}

std::string ExecutablePath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

std::string UsageText() {
  return "usage: tazuline [options]\n"
         "       tazuline prefs list|get KEY|set KEY VALUE|delete KEY [--data-dir DIR]\n"
         "       tazuline --version\n"
         "options:\n"
         "  --data-dir DIR       saved progress, settings and log (default: XDG data folder)\n"
         "  --assets DIR         generated pictures, sounds and fonts\n"
         "  --settings FILE      deployment settings (default: DIR/settings.json)\n"
         "  --database-url URL   online leaderboard database (overrides the settings)\n"
         "  --headless           no window and no sound; fixed 1/60 s frames\n"
         "  --frames N           run N frames, then quit\n"
         "  --screen NAME        first screen (Home or Game)\n"
         "  --seed S             seed the random generator\n"
         "  --autoplay N         play N rounds through the pointer path, one line per round\n"
         "  --dump               print the object tree at exit\n"
         "  --screenshot FILE    save a PNG of the window after the last frame (desktop)\n"
         "  --developer-keys     the home screen's keys A, S, D and F edit the saved progress\n"
         "  --today YYYY-MM-DD   count the word records and the streak on that day, not the "
         "clock's\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options o;
  int i = 1;
  if (argc > 1 && std::string(argv[1]) == "prefs") {
    i = 2;
    while (i < argc) {
      std::string a = argv[i];
      if (a == "--data-dir") {
        if (i + 1 >= argc) {
          error = "--data-dir needs a folder";
          return std::nullopt;
        }
        o.dataDir = argv[i + 1];
        i += 2;
      } else {
        o.prefsCommand.push_back(a);
        ++i;
      }
    }
    if (o.prefsCommand.empty()) o.prefsCommand.push_back("list");
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
    return o;
  }
  auto value = [&](const std::string& flag) -> const char* {
    if (i + 1 >= argc) {
      error = flag + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  for (; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = nullptr;
    int64_t n = 0;
    if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--version")
      o.version = true;
    else if (a == "--headless")
      o.headless = true;
    else if (a == "--dump")
      o.dump = true;
    else if (a == "--developer-keys")
      o.developerKeys = true;
    else if (a == "--data-dir") {
      if (!(v = value(a))) return std::nullopt;
      o.dataDir = v;
    } else if (a == "--assets") {
      if (!(v = value(a))) return std::nullopt;
      o.assetDir = v;
    } else if (a == "--settings") {
      if (!(v = value(a))) return std::nullopt;
      o.settingsFile = v;
    } else if (a == "--database-url") {
      if (!(v = value(a))) return std::nullopt;
      o.databaseUrl = v;
    } else if (a == "--screen") {
      if (!(v = value(a))) return std::nullopt;
      o.screen = v;
    } else if (a == "--screenshot") {
      if (!(v = value(a))) return std::nullopt;
      o.screenshot = v;
    } else if (a == "--frames") {
      if (!(v = value(a))) return std::nullopt;
      if (!ParseInt(v, 0, std::numeric_limits<int64_t>::max(), n)) {
        error = "--frames needs a whole number >= 0";
        return std::nullopt;
      }
      o.frames = n;
    } else if (a == "--seed") {
      if (!(v = value(a))) return std::nullopt;
      if (!ParseInt(v, 0, std::numeric_limits<uint32_t>::max(), n)) {
        error = "--seed needs a whole number 0..4294967295";
        return std::nullopt;
      }
      o.seed = static_cast<uint32_t>(n);
    } else if (a == "--today") {
      if (!(v = value(a))) return std::nullopt;
      o.today = review::ParseDate(v);
      if (!o.today) {
        error = "--today needs a date YYYY-MM-DD";
        return std::nullopt;
      }
    } else if (a == "--autoplay") {
      if (!(v = value(a))) return std::nullopt;
      if (!ParseInt(v, 0, 1000000, n)) {
        error = "--autoplay needs a whole number of rounds";
        return std::nullopt;
      }
      o.autoplay = static_cast<int>(n);
    } else {
      error = "unknown argument '" + a + "'";
      return std::nullopt;
    }
  }
  if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
  if (o.settingsFile.empty()) o.settingsFile = o.dataDir + "/settings.json";
  return o;
}
