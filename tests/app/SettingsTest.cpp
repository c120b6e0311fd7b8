// The settings file: defaults, every key read, one clear error per bad key, a broken file, the
// token from the environment, and the token never appearing in any message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Services.h"
#include "app/Settings.h"
#include "game/screens/UIHomeScene.h"
#include "game/services/GPGSIds.h"

namespace {

bool Mentions(const std::vector<std::string>& errors, const std::string& text) {
  for (const auto& e : errors)
    if (e.find(text) != std::string::npos) return true;
  return false;
}

TEST(Settings, MissingFileGivesTheDocumentedDefaults) {
  SettingsResult r = LoadSettings("/nonexistent/settings.json", nullptr);
  EXPECT_FALSE(r.fileFound);
  EXPECT_TRUE(r.errors.empty());
  const Settings& s = r.settings;
  EXPECT_EQ(s.storeHost, "https://play.google.com");
  EXPECT_EQ(s.packageName, "com.velmoratazuline.quiz");
  EXPECT_EQ(s.developerId, "Velmora+Tazuline+Studio");
  EXPECT_EQ(s.databaseUrl, "");
  EXPECT_EQ(s.databaseToken, "");
  EXPECT_EQ(s.rewardedVideoAdUnitId, "velmora-tazuline-rewarded-video");
  EXPECT_EQ(s.playerName, "");
  EXPECT_FALSE(s.demoAds);
  EXPECT_EQ(s.reachability, ReachabilityMode::Auto);
  EXPECT_FALSE(s.developerKeys);
  ASSERT_EQ(s.gameServicesIds.size(), 8u);
  EXPECT_EQ(s.gameServicesIds.at("leaderboard_velmora_tazuline"),
            GPGSIds::leaderboard_velmora_tazuline);
}

TEST(Settings, EveryKeyIsRead) {
  SettingsResult r = ParseSettings(R"({
    "store_host": "https://store.example",
    "package_name": "com.example.quiz",
    "developer_id": "Example Studio",
    "database_url": "https://db.example",
    "database_token": "tok",
    "database_token_type": "access_token",
    "rewarded_video_ad_unit_id": "unit-1",
    "game_services_ids": {"achievement_level_1": "CgkIabcdefghijEAIQAA"},
    "player_name": "Mika",
    "demo_ads": true,
    "reachability": "none",
    "developer_keys": true
  })",
                                   "test.json");
  EXPECT_TRUE(r.errors.empty()) << r.errors.front();
  const Settings& s = r.settings;
  EXPECT_EQ(s.storeHost, "https://store.example");
  EXPECT_EQ(s.packageName, "com.example.quiz");
  EXPECT_EQ(s.developerId, "Example Studio");
  EXPECT_EQ(s.databaseUrl, "https://db.example");
  EXPECT_EQ(s.databaseToken, "tok");
  EXPECT_EQ(s.databaseTokenType, "access_token");
  EXPECT_EQ(s.rewardedVideoAdUnitId, "unit-1");
  EXPECT_EQ(s.gameServicesIds.at("achievement_level_1"), "CgkIabcdefghijEAIQAA");
  EXPECT_EQ(s.gameServicesIds.at("achievement_level_5"), GPGSIds::achievement_level_5)
      << "others keep their default";
  EXPECT_EQ(s.playerName, "Mika");
  EXPECT_TRUE(s.demoAds);
  EXPECT_EQ(s.reachability, ReachabilityMode::None);
  EXPECT_TRUE(s.developerKeys);
  EXPECT_EQ(ParseSettings(R"({"reachability": "local"})", "t").settings.reachability,
            ReachabilityMode::Local);
}

TEST(Settings, EachBadValueIsOneErrorAndKeepsItsDefault) {
  struct Case {
    const char* json;
    const char* key;
  } cases[] = {
      {R"({"store_host": "ftp://store.example"})", "store_host"},
      {R"({"store_host": 7})", "store_host"},
      {R"({"package_name": ""})", "package_name"},
      {R"({"demo_ads": "yes"})", "demo_ads"},
      {R"({"developer_keys": 1})", "developer_keys"},
      {R"({"reachability": "sometimes"})", "reachability"},
      {R"({"player_name": "line\nbreak"})", "player_name"},
      {R"({"game_services_ids": {"achievement_level_1": ""}})",
       "game_services_ids.achievement_level_1"},
      {R"({"game_services_ids": {"achievement_level_99": "x"}})",
       "game_services_ids.achievement_level_99"},
      {R"({"game_services_ids": []})", "game_services_ids"},
      {R"({"databse_url": "https://typo.example"})", "databse_url"},
      {R"({"database_url": "https://db.example/leaderboard"})", "database_url"},
      {R"({"database_url": "http://db.example"})", "database_url"},
      {R"({"database_url": 7})", "database_url"},
      {R"({"database_token_type": "bearer"})", "database_token_type"},
  };
  const Settings defaults = DefaultSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    SettingsResult r = ParseSettings(c.json, "settings.json");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_TRUE(Mentions(r.errors, std::string("'") + c.key + "'")) << r.errors[0];
    EXPECT_TRUE(Mentions(r.errors, "settings.json"));
    EXPECT_EQ(r.settings.storeHost, defaults.storeHost);
    EXPECT_EQ(r.settings.packageName, defaults.packageName);
    EXPECT_EQ(r.settings.demoAds, defaults.demoAds);
    EXPECT_FALSE(r.settings.developerKeys);
    EXPECT_EQ(r.settings.reachability, defaults.reachability);
    EXPECT_EQ(r.settings.playerName, "");
    EXPECT_EQ(r.settings.gameServicesIds, defaults.gameServicesIds);
    EXPECT_EQ(r.settings.databaseUrl, "");
    // A refused address turns the online board off; it never falls back to the embedded one.
    EXPECT_EQ(!r.settings.databaseUrlRefused.empty(), std::string(c.key) == "database_url");
    EXPECT_EQ(r.settings.databaseTokenType, "auth");
  }
}

TEST(Settings, ThePageAlsoNamesItsOwnServerAsTheDatabase) {
  struct Case {
    const char* url;
    bool desktop, browser;
  } cases[] = {
      {"/", false, true},
      {"https://db.example", true, true},
      {"http://127.0.0.1:8080", true, true},
      {"", true, true},
      {"/db", false, false},
      {"//evil.example", false, false},
      {"db.example", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string text = std::string(R"({"database_url": ")") + c.url + "\"}";
    SettingsResult desktop = ParseSettings(text, "settings.json");
    SettingsResult browser = ParseSettings(text, "settings.json", SettingsReader::Browser);
    EXPECT_EQ(desktop.errors.empty(), c.desktop);
    EXPECT_EQ(browser.errors.empty(), c.browser);
    EXPECT_EQ(browser.settings.databaseUrl, c.browser ? c.url : "");
    EXPECT_EQ(browser.settings.databaseUrlRefused.empty(), c.browser);
    EXPECT_EQ(desktop.settings.databaseUrlRefused.empty(), c.desktop);
    // The rest of the browser's settings are the desktop's, defaults included.
    EXPECT_EQ(browser.settings.storeHost, DefaultSettings().storeHost);
    EXPECT_EQ(browser.settings.gameServicesIds, DefaultSettings().gameServicesIds);
  }
}

TEST(Settings, BrokenFileIsAnErrorAndAllDefaultsApply) {
  for (const char* text : {"{\"player_name\": \"Mika\",", "[1, 2]", "", "\"just text\""}) {
    SCOPED_TRACE(text);
    SettingsResult r = ParseSettings(text, "settings.json");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_TRUE(Mentions(r.errors, "all defaults apply"));
    EXPECT_EQ(r.settings.playerName, "");
  }
}

TEST(Settings, TokenComesFromTheFileOrTheEnvironmentAndIsNeverQuoted) {
  char pattern[] = "/tmp/vt_settings_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string path = dir + "/settings.json";
  {
    std::ofstream f(path);
    f << R"({"database_token": "file-secret", "database_url": "gopher://file-secret@x"})";
  }
  SettingsResult fromFile = LoadSettings(path, nullptr);
  EXPECT_TRUE(fromFile.fileFound);
  EXPECT_EQ(fromFile.settings.databaseToken, "file-secret");
  ASSERT_EQ(fromFile.errors.size(), 1u);  // the bad address
  EXPECT_FALSE(Mentions(fromFile.errors, "file-secret"));
  EXPECT_EQ(LoadSettings(path, "env-secret").settings.databaseToken, "env-secret");
  EXPECT_EQ(LoadSettings(path, "").settings.databaseToken, "file-secret");
  {
    std::ofstream f(path);
    f << R"({"database_token": "bad\u0001zq9"})";
  }
  SettingsResult bad = LoadSettings(path, nullptr);
  ASSERT_EQ(bad.errors.size(), 1u);
  EXPECT_FALSE(Mentions(bad.errors, "zq9")) << bad.errors[0];
  EXPECT_EQ(bad.settings.databaseToken, "");

  // The database client reads the token again from the file when the server refuses it.
  {
    std::ofstream f(path);
    f << R"({"database_token": "first", "database_token_type": "access_token"})";
  }
  if (!std::getenv("VT_DATABASE_TOKEN")) {
    auto services = AppServices::Install(path, dir, dir, "");
    rtdb::Config config = services->DatabaseConfig(dir);
    EXPECT_EQ(config.AccessToken, "first");
    EXPECT_EQ(config.TokenParameter, rtdb::TokenParam::AccessToken);
    {
      std::ofstream f(path);
      f << R"({"database_token": "second"})";
    }
    ASSERT_TRUE(config.ReloadToken);
    EXPECT_EQ(config.ReloadToken(), "second");
    services->Shutdown();
  }

  // A folder where the file should be: read error, defaults.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  SettingsResult folder = LoadSettings(path, nullptr);
  EXPECT_EQ(folder.errors.size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST(Credits, ReadFromTheAssetFolderOrEmpty) {
  char pattern[] = "/tmp/vt_credits_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  EXPECT_EQ(AppServices::ReadCredits(dir), "");
  {
    std::ofstream f(dir + "/CREDITS.txt");
    f << "# Credits\n- a picture\n";
  }
  EXPECT_EQ(AppServices::ReadCredits(dir), "# Credits\n- a picture\n");
  std::filesystem::remove_all(dir);
}

// The game writes the player's name back into the settings file: the other keys (the token
// among them) stay as they were, nothing is left half-written, and a file that is not a JSON
// object is never overwritten.
TEST(Settings, SavingTheNameKeepsTheOtherKeysAndRefusesABrokenFile) {
  char pattern[] = "/tmp/vt_settings_save_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern, file = dir + "/settings.json";
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::string why;
  // No file yet: it is made with the one key.
  ASSERT_TRUE(SaveSettingString(dir + "/new/settings.json", "player_name", "Aiko", &why)) << why;
  EXPECT_EQ(LoadSettings(dir + "/new/settings.json", nullptr).settings.playerName, "Aiko");

  std::ofstream(file) << "{\n  // the deployment\n  \"database_token\": \"s3cret\",\n"
                         "  \"demo_ads\": true, \"player_name\": \"Old\"\n}\n";
  ASSERT_TRUE(SaveSettingString(file, "player_name", "みか", &why)) << why;
  SettingsResult r = LoadSettings(file, nullptr);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.settings.playerName, "みか");
  EXPECT_EQ(r.settings.databaseToken, "s3cret");
  EXPECT_TRUE(r.settings.demoAds);
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));

  const std::string broken = "{ \"database_token\": \"s3cret\", oops";
  std::ofstream(file, std::ios::trunc) << broken;
  EXPECT_FALSE(SaveSettingString(file, "player_name", "Aiko", &why));
  EXPECT_EQ(why.find("s3cret"), std::string::npos);
  EXPECT_EQ(read(file), broken) << "a file the game cannot read is not replaced";
  std::filesystem::remove_all(dir);
}

// A rewrite keeps the file's permissions, so a token in a private file stays private; a file
// the game makes is its owner's only, whatever the umask.
TEST(Settings, SavingKeepsTheFilesModeAndMakesANewFilePrivate) {
  char pattern[] = "/tmp/vt_settings_mode_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern, file = dir + "/settings.json";
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  const mode_t umaskWas = ::umask(022);
  std::string why;
  ASSERT_TRUE(SaveSettingString(dir + "/new.json", "player_name", "Aiko", &why)) << why;
  EXPECT_EQ(mode(dir + "/new.json"), 0600u);
  for (mode_t kept : {0600u, 0640u, 0644u}) {
    SCOPED_TRACE(kept);
    std::ofstream(file, std::ios::trunc) << R"({"database_token": "s3cret"})";
    ASSERT_EQ(::chmod(file.c_str(), kept), 0);
    ASSERT_TRUE(SaveSettingString(file, "player_name", "Mika", &why)) << why;
    EXPECT_EQ(mode(file), kept);
    EXPECT_EQ(LoadSettings(file, nullptr).settings.databaseToken, "s3cret");
  }
  // A leftover temporary file of a crashed save does not stop the next one.
  std::ofstream(file + ".tmp") << "half a file";
  ASSERT_TRUE(SaveSettingString(file, "player_name", "Sora", &why)) << why;
  EXPECT_EQ(LoadSettings(file, nullptr).settings.playerName, "Sora");
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
  ::umask(umaskWas);
  std::filesystem::remove_all(dir);
}

// The one place both the desktop and the browser build the database client's set-up from.
TEST(Settings, TheDatabaseClientConfigCarriesTheAddressTheTokenAndItsType) {
  const struct {
    const char* json;
    rtdb::TokenParam param;
  } cases[] = {
      {R"({"database_url": "https://db.example", "database_token": "t1"})", rtdb::TokenParam::Auth},
      {R"({"database_url": "https://db.example", "database_token": "t1",
           "database_token_type": "auth"})",
       rtdb::TokenParam::Auth},
      {R"({"database_url": "https://db.example", "database_token": "t1",
           "database_token_type": "access_token"})",
       rtdb::TokenParam::AccessToken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const rtdb::Config config = DatabaseClientConfig(ParseSettings(c.json, "t").settings);
    EXPECT_EQ(config.DatabaseUrl, "https://db.example");
    EXPECT_EQ(config.AccessToken, "t1");
    EXPECT_EQ(config.TokenParameter, c.param);
  }
  const rtdb::Config none = DatabaseClientConfig(DefaultSettings());
  EXPECT_EQ(none.DatabaseUrl, "");
  EXPECT_EQ(none.TokenParameter, rtdb::TokenParam::Auth);
}

TEST(Settings, TheDeveloperKeysAreOnlyOnWhereTheSettingsSwitchThemOn) {
  for (const auto& [json, on] :
       {std::pair{"{}", false}, std::pair{R"({"developer_keys": true})", true},
        std::pair{R"({"developer_keys": false})", false}}) {
    SCOPED_TRACE(json);
    Services::Setup(ServicesConfigFromSettings(ParseSettings(json, "t").settings, ""));
    EXPECT_EQ(UIHomeScene::DeveloperKeys(), on);
    Services::Cleanup();
    EXPECT_FALSE(UIHomeScene::DeveloperKeys()) << "the clean-up switches them off";
  }
}

}  // namespace
