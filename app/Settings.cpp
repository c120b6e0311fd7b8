/*
 * Loads, checks and saves the deployment's JSON settings and turns them into the configurations
 * the services take. Reading starts from the built-in defaults: LoadSettings hands the file's text
 * to ParseSettings, whose Reader replaces a default only with a value that passes its check and
 * adds an error line for what it refuses. The environment's token is laid over the result last.
 * SaveSettingString works on the raw JSON instead, without those checks, so keys the Reader does
 * not know survive a save. The functions at the end translate a finished Settings and do not
 * validate it again.
 */
#include "app/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "clients/ads/DemoVideoPlacement.h"
#include "clients/gameservices/Records.h"
#include "clients/rtdb/Url.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "game/ads/AdsManager.h"
#include "game/localisation/GameText.h"
#include "game/screens/UIDemoAd.h"
#include "game/services/GPGSIds.h"
#include "game/state/Const.h"

using nlohmann::json;

namespace {

const char* TypeName(const json& v) { return v.type_name(); }

// Reads one key at a time into variables that already hold their defaults. It keeps references to
// the root, the source name and the error list, so these must outlive it.
class Reader {
 public:
  Reader(const json& root, const std::string& source, std::vector<std::string>& errors)
      : root_(root), source_(source), errors_(errors) {}

  // The line ends with the consequence in force at that moment, for example: [settings] s.json:
  // 'demo_ads' must be true or false, not string; the default applies.
  void Error(const std::string& key, const std::string& what) {
    errors_.push_back("[settings] " + source_ + ": '" + key + "' " + what + "; " + consequence_);
  }
  // What a bad value of the keys read meanwhile leads to, said in its error line.
  void SetConsequence(const char* consequence) { consequence_ = consequence; }

  // A string value passing `valid`; `describe` says what is expected. Values of secret keys are
  // never quoted.
  void String(const char* key, std::string& out, bool (*valid)(const std::string&),
              const char* describe, bool secret = false) {
    // Noted before the lookup, so a key with a bad value gets its own error and is not reported by
    // Unknown() as well.
    seen_.insert(key);
    auto it = root_.find(key);
    // An explicit null counts as a missing key: the default stays and no error is added.
    if (it == root_.end() || it->is_null()) return;
    if (!it->is_string()) {
      Error(key, std::string("must be a string, not ") + TypeName(*it));
      return;
    }
    std::string v = it->get<std::string>();
    // A null `valid` accepts any string.
    if (valid && !valid(v)) {
      Error(key,
            secret ? std::string("must be ") + describe : "is '" + v + "' but must be " + describe);
      return;
    }
    // Reached only after the checks, so a refused value leaves the caller's default untouched.
    out = std::move(v);
  }

  void Bool(const char* key, bool& out) {
    seen_.insert(key);
    auto it = root_.find(key);
    if (it == root_.end() || it->is_null()) return;
    if (!it->is_boolean()) {
      Error(key, std::string("must be true or false, not ") + TypeName(*it));
      return;
    }
    out = it->get<bool>();
  }

  // The map passed in must already hold a default for each accepted name: its keys decide which
  // names are known, and an empty map would refuse them all. Entries are judged one by one, so a
  // bad one keeps its default while the others still apply.
  void Ids(std::map<std::string, std::string>& out) {
    const char* key = "game_services_ids";
    seen_.insert(key);
    auto it = root_.find(key);
    if (it == root_.end() || it->is_null()) return;
    if (!it->is_object()) {
      Error(key, std::string("must be an object of identifiers, not ") + TypeName(*it));
      return;
    }
    for (auto& [name, value] : it->items()) {
      std::string full = std::string(key) + "." + name;
      if (!out.count(name)) {
        errors_.push_back("[settings] " + source_ + ": unknown key '" + full + "' is ignored");
        continue;
      }
      if (!value.is_string() || value.get<std::string>().empty()) {
        Error(full, "must be a non-empty string");
        continue;
      }
      out[name] = value.get<std::string>();
    }
  }

  // Must run after the last read: a key not yet read is missing from seen_ and would be reported
  // as unknown. It checks top-level names; those inside game_services_ids are checked by Ids().
  void Unknown() {
    for (auto& [name, value] : root_.items())
      if (!seen_.count(name))
        errors_.push_back("[settings] " + source_ + ": unknown key '" + name + "' is ignored");
  }

 private:
  const json& root_;
  const std::string& source_;
  std::vector<std::string>& errors_;
  std::set<std::string> seen_;
  // Just the pointer is kept, so SetConsequence() needs text that outlives its use here, such as a
  // literal.
  const char* consequence_ = "the default applies";
};

bool NonEmpty(const std::string& s) { return !s.empty(); }
bool StoreHost(const std::string& s) { return eng::IsOpenableUrl(s); }
// The address parser's reason, which never quotes the address.
bool DatabaseAddressUsable(const std::string& url, std::string* why) {
  // The parsed address is dropped; the caller needs the verdict and the reason.
  rtdb::DatabaseAddress address;
  if (rtdb::ParseDatabaseAddress(url, address, why)) return true;
  // The reason ends up in an error line that already says "is not usable", so the parser's own
  // opening is cut off when the text starts with it.
  const std::string prefix = "rtdb: the database address is not usable: ";
  if (why->rfind(prefix, 0) == 0) why->erase(0, prefix.size());
  return false;
}
bool DatabaseUrl(const std::string& s) {
  return s.empty() || s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0;
}
// "/": the database of the server that served the page.
bool BrowserDatabaseUrl(const std::string& s) { return DatabaseUrl(s) || s == "/"; }
bool AnyText(const std::string& s) {
  // Unsigned, because with a signed char the bytes of UTF-8 text from 0x80 up would be negative,
  // fall below 0x20 and be refused.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}
bool UsablePlayerName(const std::string& s) { return s.empty() || gs::ValidPlayerName(s); }
bool ReachabilityText(const std::string& s) { return s == "auto" || s == "local" || s == "none"; }
bool TokenType(const std::string& s) { return s == "auth" || s == "access_token"; }

}  // namespace

Settings DefaultSettings() {
  Settings s;
  const Const::StoreSettings store;
  s.storeHost = store.host;
  s.packageName = store.packageName;
  s.developerId = store.developerId;
  s.rewardedVideoAdUnitId = AdsManager::DEFAULT_REWARDED_VIDEO_AD_UNIT_ID;
  // GPGSIds holds the built-in values until the app applies the settings.
  for (const auto& id : GPGSIds::All()) s.gameServicesIds[id.name] = *id.value;
  return s;
}

// Returns complete settings on every path: the defaults go in first, and the errors tell which
// values were not taken.
SettingsResult ParseSettings(const std::string& text, const std::string& source,
                             SettingsReader reader) {
  SettingsResult r;
  r.settings = DefaultSettings();
  r.fileFound = true;
  // With exceptions off, broken text gives a discarded value, tested next. Comments in the JSON
  // are accepted.
  json root = json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (root.is_discarded()) {
    r.errors.push_back("[settings] " + source + " is not valid JSON; all defaults apply");
    return r;
  }
  if (!root.is_object()) {
    r.errors.push_back("[settings] " + source + " must hold one JSON object, not " +
                       TypeName(root) + "; all defaults apply");
    return r;
  }
  Settings& s = r.settings;
  // The reader appends to r.errors itself, which lets the database check below detect failures by
  // the list's length.
  Reader read(root, source, r.errors);
  read.String("store_host", s.storeHost, StoreHost, "an http:// or https:// address");
  read.String("package_name", s.packageName, NonEmpty, "a non-empty package name");
  read.String("developer_id", s.developerId, NonEmpty, "a non-empty developer id");
  const bool browser = reader == SettingsReader::Browser;
  // An address that cannot be used turns the online board off (the game says so in a pop-up);
  // the embedded board never quietly takes the place of the one the deployment named.
  const size_t errorsBefore = r.errors.size();
  read.SetConsequence("the online leaderboard is off until it is corrected");
  read.String("database_url", s.databaseUrl, browser ? BrowserDatabaseUrl : DatabaseUrl,
              browser ? "empty, an https:// (or loopback http://) address, or \"/\" (the "
                        "page's own server)"
                      : "empty, or an https:// (or loopback http://) address",
              /*secret=*/true);  // an address may carry credentials
  // "/" is no full address and the parser is not asked about it. On the desktop it never gets this
  // far: DatabaseUrl() has refused it and the address is still empty.
  const bool ownServer = browser && s.databaseUrl == "/";
  if (std::string why;
      !s.databaseUrl.empty() && !ownServer && !DatabaseAddressUsable(s.databaseUrl, &why)) {
    read.Error("database_url", "is not usable: " + why);
  }
  read.SetConsequence("the default applies");
  // No other key is read since errorsBefore was taken, so a longer list means database_url failed,
  // whether by type, scheme or parser.
  if (r.errors.size() > errorsBefore) {
    // An empty address alone would select the embedded database; the refusal text beside it is
    // what tells the two cases apart.
    s.databaseUrl.clear();
    s.databaseUrlRefused = "'database_url' of " + source + " cannot be used";
  }
  read.String("database_token", s.databaseToken, AnyText, "a single line of text", /*secret=*/true);
  read.String("database_token_type", s.databaseTokenType, TokenType,
              "\"auth\" or \"access_token\"");
  read.String("rewarded_video_ad_unit_id", s.rewardedVideoAdUnitId, NonEmpty,
              "a non-empty ad-unit id");
  read.Ids(s.gameServicesIds);
  read.String("player_name", s.playerName, UsablePlayerName,
              "1 to 64 printable characters (or empty)");
  read.Bool("demo_ads", s.demoAds);
  read.Bool("developer_keys", s.developerKeys);
  // Read as text first and mapped afterwards; a refused value leaves "auto" here, which maps to
  // Auto.
  std::string reach = "auto";
  read.String("reachability", reach, ReachabilityText, "\"auto\", \"local\" or \"none\"");
  s.reachability = reach == "local"  ? ReachabilityMode::Local
                   : reach == "none" ? ReachabilityMode::None
                                     : ReachabilityMode::Auto;
  read.Unknown();
  return r;
}

SettingsResult LoadSettings(const std::string& path, const char* envToken) {
  SettingsResult r;
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened counts as absent: fileFound stays false and no error is added.
  if (!in) {
    r.settings = DefaultSettings();
  } else {
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) {
      r.settings = DefaultSettings();
      r.fileFound = true;
      r.errors.push_back("[settings] cannot read " + path + "; all defaults apply");
    } else {
      r = ParseSettings(buf.str(), path);
    }
  }
  // Applied after all three branches, so the token also counts without a file. An empty variable
  // does not clear the file's token.
  if (envToken && *envToken) r.settings.databaseToken = envToken;
  return r;
}

// `error` must not be null, as failures write through it. The value is not checked here; a bad one
// is noticed when the settings are next parsed.
bool SaveSettingString(const std::string& path, const std::string& key, const std::string& value,
                       std::string* error) {
  json root = json::object();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    if (!in || in.bad()) {
      *error = "the file cannot be read";
      return false;
    }
    root = json::parse(buf.str(), nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    // Refused before anything is written, so a file with a typing mistake is not replaced by one
    // holding a single key.
    if (root.is_discarded() || !root.is_object()) {
      *error = "the file is not a JSON object; it is left as it is";
      return false;
    }
  }
  // Adds the key or replaces its old value, whatever type that had.
  root[key] = value;
  const std::string text = root.dump(2) + "\n";
  const std::filesystem::path target(path);
  // A bare file name has no parent to make. A failure here is not tested, since open() below then
  // fails and reports it.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // The rewrite keeps the file's permissions: the file may hold the database token.
  mode_t mode = S_IRUSR | S_IWUSR;
  // The mask drops the file-type bits and keeps the permissions: 0100640 becomes 0640.
  if (struct stat st{}; ::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  // In the same folder as the target, so the rename stays within one file system and can replace
  // the file in one step.
  const std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());  // a leftover of a crashed save
  // O_EXCL insists on a new file: if the name turns up again after the unlink, the open fails
  // instead of writing into something that is already there.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    *error = std::string("cannot write ") + tmp + ": " + std::strerror(errno);
    return false;
  }
  // open() applied the umask: the mode is set again as it was.
  bool written = ::fchmod(fd, mode) == 0;
  // write() may take less than asked: of 5000 bytes it may accept 4096, and the next turn sends
  // the other 904. An interrupted call is repeated, and a result of 0 ends the loop as a failure.
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  written = written && ::fsync(fd) == 0;
  const int writeErrno = errno;
  // close() stands first in the condition so that the descriptor is released even when writing
  // failed.
  if (::close(fd) != 0 || !written) {
    *error = std::string("cannot write ") + tmp + ": " + std::strerror(writeErrno);
    std::filesystem::remove(tmp, ec);
    return false;
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    *error = "cannot replace the file: " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

rtdb::Config DatabaseClientConfig(const Settings& s) {
  rtdb::Config config;
  config.DatabaseUrl = s.databaseUrl;
  config.Refused = s.databaseUrlRefused;
  config.AccessToken = s.databaseToken;
  // Anything but "access_token" is sent as auth; ParseSettings lets just these two values through.
  config.TokenParameter = s.databaseTokenType == "access_token" ? rtdb::TokenParam::AccessToken
                                                                : rtdb::TokenParam::Auth;
  return config;
}

ServicesConfig ServicesConfigFromSettings(const Settings& s, std::string creditsText) {
  ServicesConfig config;
  // Filled by position: host, package name, developer id.
  config.store = {s.storeHost, s.packageName, s.developerId};
  config.rewardedVideoAdUnitId = s.rewardedVideoAdUnitId;
  config.gameServicesIds = s.gameServicesIds;
  config.developerKeys = s.developerKeys;
  config.creditsText = std::move(creditsText);
  config.playerName = s.playerName;
  config.database = DatabaseClientConfig(s);
  if (s.demoAds) {
    config.placement = std::make_shared<ads::DemoVideoPlacement>(&UIDemoAd::Present);
    eng::Log::Info("[ads] demo videos are on");
  }  // else none: never ready, the end-of-round panel offers sharing
  return config;
}

// Appends to both lists without clearing them, so a second call with the same vectors would double
// the entries.
void GameServicesCatalogue(const Settings& s, std::vector<gs::CatalogueEntry>& achievements,
                           std::vector<gs::CatalogueEntry>& leaderboards) {
  for (const auto& id : GPGSIds::ShownOrder()) {
    auto given = s.gameServicesIds.find(id.name);
    // The fallback serves a Settings whose map was not filled by DefaultSettings().
    const std::string& value = given != s.gameServicesIds.end() ? given->second : *id.value;
    (id.leaderboard ? leaderboards : achievements)
        .push_back({value, GameText::English(id.textKey)});
  }
}
