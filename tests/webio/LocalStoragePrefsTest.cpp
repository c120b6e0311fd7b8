// The browser's preference store: values kept under its prefix across a reload, a refused write
// logged and kept for the page's life, a switched-off storage, and stored text that is not a
// 32-bit number.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/backend/web/LocalStoragePrefs.h"
#include "tests/webio/StorageFixture.h"

namespace {

using webio::StorageTest;

constexpr const char* PREFIX = eng::PREFS_PREFIX;

size_t ErrorsContaining(const std::string& part) {
  size_t n = 0;
  for (const auto& line : eng::Log::Lines())
    if (line.level == eng::LogLevel::Error && line.text.find(part) != std::string::npos) ++n;
  return n;
}

class PrefsTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    eng::Log::SetStderr(false);
    eng::Log::Clear();
  }
};

TEST_P(PrefsTest, ValuesSurviveAReloadAndStayUnderTheirPrefix) {
  std::string error;
  ASSERT_TRUE(storage->Set("other-app", "kept", &error));
  // The page's other stores on the same origin.
  ASSERT_TRUE(storage->Set("tazuline:rtdb", "{}", &error));
  ASSERT_TRUE(storage->Set("tazuline:gameservices:records", "{}", &error));
  {
    auto prefs = eng::OpenTextStoragePrefs(*storage, PREFIX);
    prefs->SetInt("KEY_COIN_AMOUNT", 105);
    prefs->SetInt("KEY_QUIZ_INDEX", 1);
    prefs->SetInt("KEY_MIN", INT32_MIN);
    prefs->SetInt("KEY_GONE", 7);
    prefs->DeleteKey("KEY_GONE");
  }
  EXPECT_EQ(storage->Get(std::string(PREFIX) + "KEY_COIN_AMOUNT", nullptr), "105")
      << "written at once";
  auto reloaded = eng::OpenTextStoragePrefs(*storage, PREFIX);
  EXPECT_EQ(reloaded->GetInt("KEY_COIN_AMOUNT"), 105);
  EXPECT_EQ(reloaded->GetInt("KEY_MIN"), INT32_MIN);
  EXPECT_FALSE(reloaded->HasKey("KEY_GONE"));
  EXPECT_EQ(reloaded->GetInt("KEY_GONE"), 0);
  std::vector<std::pair<std::string, int32_t>> all{
      {"KEY_COIN_AMOUNT", 105}, {"KEY_MIN", INT32_MIN}, {"KEY_QUIZ_INDEX", 1}};
  EXPECT_EQ(reloaded->All(), all);
  reloaded->DeleteAll();
  EXPECT_TRUE(reloaded->All().empty());
  EXPECT_EQ(storage->Get("other-app", nullptr), "kept") << "delete all keeps to its prefix";
  EXPECT_EQ(storage->Get("tazuline:rtdb", nullptr), "{}") << "the leaderboard is no preference";
  EXPECT_EQ(storage->Get("tazuline:gameservices:records", nullptr), "{}");
  EXPECT_EQ(ErrorsContaining("[prefs]"), 0u);
}

TEST_P(PrefsTest, ARefusedWriteIsLoggedAndTheValueLastsUntilTheStorageTakesItAgain) {
  auto prefs = eng::OpenTextStoragePrefs(*storage, PREFIX);
  prefs->SetInt("KEY_COIN_AMOUNT", 100);
  GetParam().setQuota(0);  // full
  prefs->SetInt("KEY_COIN_AMOUNT", 105);
  prefs->SetInt("KEY_QUIZ_INDEX", 1);
  EXPECT_EQ(ErrorsContaining("refused to save \"KEY_COIN_AMOUNT\" (QuotaExceededError"), 1u);
  EXPECT_EQ(ErrorsContaining("refused to save \"KEY_QUIZ_INDEX\""), 1u);
  // The game goes on with what the player saw.
  EXPECT_EQ(prefs->GetInt("KEY_COIN_AMOUNT"), 105);
  EXPECT_TRUE(prefs->HasKey("KEY_QUIZ_INDEX"));
  EXPECT_EQ(prefs->All().size(), 2u);
  EXPECT_EQ(eng::OpenTextStoragePrefs(*storage, PREFIX)->GetInt("KEY_COIN_AMOUNT"), 100)
      << "a reload finds the last accepted value";

  GetParam().setQuota(std::nullopt);
  prefs->SetInt("KEY_COIN_AMOUNT", 110);
  EXPECT_EQ(eng::OpenTextStoragePrefs(*storage, PREFIX)->GetInt("KEY_COIN_AMOUNT"), 110);
  EXPECT_FALSE(eng::OpenTextStoragePrefs(*storage, PREFIX)->HasKey("KEY_QUIZ_INDEX"));
  EXPECT_TRUE(prefs->HasKey("KEY_QUIZ_INDEX")) << "still unsaved, still answered";
}

TEST_P(PrefsTest, SwitchedOffStorageIsSaidOnceAndThePageStillPlays) {
  GetParam().setUnavailable(true);
  auto prefs = eng::OpenTextStoragePrefs(*storage, PREFIX);
  EXPECT_FALSE(prefs->HasKey("KEY_COIN_AMOUNT"));
  EXPECT_EQ(prefs->GetInt("KEY_QUIZ_INDEX"), 0);
  prefs->SetInt("KEY_COIN_AMOUNT", 100);
  prefs->SetInt("KEY_COIN_AMOUNT", prefs->GetInt("KEY_COIN_AMOUNT") + 5);
  EXPECT_EQ(prefs->GetInt("KEY_COIN_AMOUNT"), 105);
  EXPECT_EQ(ErrorsContaining("cannot read the saved values (SecurityError"), 1u);
  EXPECT_EQ(ErrorsContaining("refused to save \"KEY_COIN_AMOUNT\" (SecurityError"), 2u);
  prefs->DeleteAll();
  EXPECT_FALSE(prefs->HasKey("KEY_COIN_AMOUNT"));
}

TEST_P(PrefsTest, StoredTextThatIsNotA32BitNumberReadsAsAbsentAndIsLogged) {
  struct Case {
    const char* text;
    bool valid;
    int32_t value;
  };
  const Case cases[] = {
      {"42", true, 42},
      {"-2147483648", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},
      {"2147483648", false, 0},
      {"", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"+5", false, 0},
      {"0x10", false, 0},
      {"1e3", false, 0},
      {"abc", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    storage->Set(std::string(PREFIX) + "KEY_COIN_AMOUNT", c.text, nullptr);
    eng::Log::Clear();
    auto prefs = eng::OpenTextStoragePrefs(*storage, PREFIX);
    EXPECT_EQ(prefs->HasKey("KEY_COIN_AMOUNT"), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(prefs->GetInt("KEY_COIN_AMOUNT"), c.value) << '"' << c.text << '"';
    EXPECT_EQ(ErrorsContaining("the saved value of \"KEY_COIN_AMOUNT\" is not a 32-bit number"),
              c.valid ? 0u : 1u)
        << '"' << c.text << "\" (logged once per key)";
    EXPECT_EQ(storage->Get(std::string(PREFIX) + "KEY_COIN_AMOUNT", nullptr), c.text)
        << "left as it is";
  }
}

INSTANTIATE_TEST_SUITE_P(Storages, PrefsTest, ::testing::ValuesIn(webio::StorageKinds()),
                         webio::KindName);

}  // namespace
