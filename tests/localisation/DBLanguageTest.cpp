// The UI text table on a running World: texts and fonts by the saved language, the Thai line
// spacing, and the handling of unknown keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "game/localisation/DBLanguage.h"
#include "game/localisation/KeyLanguage.h"
#include "game/localisation/LanguageOptions.h"
#include "game/state/Const.h"
#include "tests/support/TestPrefs.h"

namespace {

constexpr float LAYOUT_SPACING = 1.2f;  // what a screen layout gave the label

class DBLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vt_localisation_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    prefs_ = testprefs::Open(dir_);
    world_ = std::make_unique<eng::World>(backend_, *prefs_);
    eng::Log::Clear();
  }
  void TearDown() override {
    world_.reset();
    prefs_.reset();
    testprefs::RemoveTestData(dir_);
  }

  // A fresh label as a screen layout leaves it.
  eng::Label* NewLabel() {
    eng::Label* label = world_->Create("Text")->AddComponent<eng::Label>();
    label->text = "layout text";
    label->font = "Fonts/LayoutFont";
    label->lineSpacing = LAYOUT_SPACING;
    return label;
  }
  void SetStoredLanguage(std::optional<int32_t> value) {
    if (value)
      prefs_->SetInt(Const::KEY_LANGUAGE, *value);
    else
      prefs_->DeleteKey(Const::KEY_LANGUAGE);
  }

  std::string dir_;
  eng::HeadlessBackend backend_;
  std::unique_ptr<eng::IPrefs> prefs_;
  std::unique_ptr<eng::World> world_;
  DBLanguage db_;
};

TEST_F(DBLanguageTest, SavedLanguageChoosesTextFontAndSpacing) {
  struct Case {
    std::optional<int32_t> stored;
    bool thai;
  };
  // 99 and -1 name no language: they read as Thai.
  const Case cases[] = {{std::nullopt, false}, {0, false}, {1, true}, {99, true}, {-1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    SetStoredLanguage(c.stored);
    eng::Label* next = NewLabel();
    eng::Label* language = NewLabel();
    db_.SetLanguage(KeyLanguage::NEXT, next);
    db_.SetLanguage(KeyLanguage::LANGUAGE, language);
    EXPECT_EQ(next->text, c.thai ? "ถัดไป" : "NEXT");
    EXPECT_EQ(language->text,
              c.thai ? "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2" /* ไทย */ : "English");
    for (eng::Label* label : {next, language}) {
      EXPECT_EQ(label->font, "Fonts/Nikumaru");
      EXPECT_FLOAT_EQ(label->lineSpacing, c.thai ? 1.5f : LAYOUT_SPACING);
    }
    EXPECT_EQ(db_.GetLanguage(KeyLanguage::NEXT), next->text);
  }
  EXPECT_TRUE(eng::Log::Lines().empty());
}

TEST_F(DBLanguageTest, EveryRowIsFoundUnderItsKeyInBothLanguages) {
  ASSERT_EQ(db_._DB.size(), 15u);
  const std::string keys[] = {KeyLanguage::TITLE,
                              KeyLanguage::TITLE2,
                              KeyLanguage::SETTINGS,
                              KeyLanguage::LANGUAGE,
                              KeyLanguage::CREDITS,
                              KeyLanguage::LEADERBOARD,
                              KeyLanguage::FREE_COINS_WATCH_VIDEO,
                              KeyLanguage::WATCH_VIDEO,
                              KeyLanguage::NEXT,
                              KeyLanguage::GAME_COMPLETE,
                              KeyLanguage::BACK,
                              KeyLanguage::RATE_US,
                              KeyLanguage::FREE_COINS_RATE_US,
                              KeyLanguage::FREE_COINS_SHARE,
                              KeyLanguage::SHARE};
  for (size_t i = 0; i < db_._DB.size(); ++i) {
    const Language& row = db_._DB[i];
    EXPECT_EQ(row._Key, keys[i]) << "row " << i;
    SetStoredLanguage(LanguageOptions::EN);
    EXPECT_EQ(db_.GetLanguage(row._Key), row._EN);
    SetStoredLanguage(LanguageOptions::TH);
    EXPECT_EQ(db_.GetLanguage(row._Key), row._TH);
    EXPECT_FALSE(row._EN.empty());
    EXPECT_FALSE(row._TH.empty());
  }

  SetStoredLanguage(LanguageOptions::EN);
  EXPECT_EQ(db_.GetLanguage("key_free_coins_watch_video"), "FREE COINS!\nWATCH A VIDEO");
  EXPECT_EQ(db_.GetLanguage("key_game_conplete"), "Good Job!!\nYou are complete the entire game.");
  SetStoredLanguage(LanguageOptions::TH);
  EXPECT_EQ(db_.GetLanguage("key_game_conplete"), "สำเร็จ!!\nคุณทายคำศัพท์ได้หมดทุกคำแล้ว");
  EXPECT_EQ(db_.GetLanguage("key_free_coins_rate_us"),
            "5 ดาวของคุณจะเป็นกำลังใจให้ผู้พัฒนา\nหรือแสดงความคิดเห็นเพื่อพัฒนาแอพให้ดีขึ้น");
  EXPECT_EQ(db_.GetLanguage("key_settings"), "ตั้งค่า");
  EXPECT_EQ(db_.GetLanguage("key_title"), "Velmora");
}

TEST_F(DBLanguageTest, UnknownKeyLogsAndKeepsTheTextButAppliesTheFont) {
  SetStoredLanguage(LanguageOptions::TH);
  for (const std::string key : {"key_game_complete", "KEY_NEXT", "key_next ", ""}) {
    SCOPED_TRACE("[" + key + "]");
    eng::Log::Clear();
    eng::Label* label = NewLabel();
    db_.SetLanguage(key, label);
    EXPECT_EQ(label->text, "layout text");
    EXPECT_EQ(label->font, "Fonts/Nikumaru");
    EXPECT_FLOAT_EQ(label->lineSpacing, 1.5f);
    auto lines = eng::Log::Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, eng::LogLevel::Info);
    EXPECT_EQ(lines[0].text, "No key " + key);
  }
}

TEST_F(DBLanguageTest, GetLanguageWithUnknownKeyIsEmptyAndSilent) {
  for (std::optional<int32_t> stored : {std::optional<int32_t>{}, std::optional<int32_t>{1}}) {
    SetStoredLanguage(stored);
    EXPECT_EQ(db_.GetLanguage("key_game_complete"), "");
    EXPECT_EQ(db_.GetLanguage("Key_next"), "");
  }
  EXPECT_TRUE(eng::Log::Lines().empty());
}

TEST_F(DBLanguageTest, ThaiThenEnglishKeepsTheThaiSpacing) {
  eng::Label* label = NewLabel();
  SetStoredLanguage(LanguageOptions::TH);
  db_.SetLanguage(KeyLanguage::BACK, label);
  EXPECT_EQ(label->text, "กลับ");
  // The language is read on every call: the same table answers the new setting at once.
  SetStoredLanguage(LanguageOptions::EN);
  db_.SetLanguage(KeyLanguage::BACK, label);
  EXPECT_EQ(label->text, "BACK");
  EXPECT_EQ(label->font, "Fonts/Nikumaru");
  EXPECT_FLOAT_EQ(label->lineSpacing, 1.5f);
}

}  // namespace
