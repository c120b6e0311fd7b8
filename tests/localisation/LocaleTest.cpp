// The locale service over the generated language tables: every language holds English's keys, a
// stored KEY_LANGUAGE value names its language (an unknown one reads as Thai), and a label gets
// the saved language's text, face and spacing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/Log.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "game/localisation/KeyLanguage.h"
#include "game/localisation/KeyText.h"
#include "game/localisation/Locale.h"
#include "game/state/Const.h"
#include "tests/support/TestPrefs.h"

namespace {

LanguageTable Fixture(std::string_view code, int32_t value, std::span<const TextRow> rows) {
  return {code, value, code, "Fonts/Nikumaru", 1.0f, rows};
}

TEST(LanguageTables, EveryLanguageHoldsExactlyTheKeysOfEnglish) {
  ASSERT_GE(Locale::Languages().size(), 2u);
  for (const LanguageTable& language : Locale::Languages()) {
    SCOPED_TRACE(std::string(language.code));
    EXPECT_EQ(Locale::KeyProblems(Locale::English(), language), std::vector<std::string>{});
    EXPECT_FALSE(language.name.empty());
    EXPECT_FALSE(language.face.empty());
  }

  // The check itself, on a language with a gap and a stray row.
  const TextRow english[] = {{"key_next", "NEXT"}, {"txt_home_play", "PLAY"}};
  const TextRow other[] = {{"key_next", "次"}, {"txt_stray", "?"}};
  EXPECT_EQ(Locale::KeyProblems(Fixture("en", 0, english), Fixture("xx", 7, other)),
            (std::vector<std::string>{"xx: no key txt_home_play", "xx: extra key txt_stray"}));
}

TEST(LanguageTables, ValuesAndCodesAreUniqueAndInOrder) {
  std::set<std::string_view> codes;
  std::optional<int32_t> last;
  for (const LanguageTable& language : Locale::Languages()) {
    EXPECT_TRUE(codes.insert(language.code).second) << language.code;
    if (last) {
      EXPECT_LT(*last, language.value) << language.code;
    }
    last = language.value;
  }
  EXPECT_EQ(Locale::English().value, 0);
  ASSERT_NE(Locale::WithCode("th"), nullptr);
  EXPECT_EQ(Locale::WithCode("th")->value, 1);
  EXPECT_EQ(Locale::WithCode("xx"), nullptr);
}

TEST(Locale, AStoredValueNamesItsLanguageAndAnUnknownOneReadsAsThai) {
  const TextRow none[] = {{"key_next", ""}};
  const LanguageTable four[] = {Fixture("en", 0, none), Fixture("th", 1, none),
                                Fixture("zh", 2, none), Fixture("id", 3, none)};
  const std::pair<int32_t, std::string_view> cases[] = {
      {0, "en"}, {1, "th"}, {2, "zh"}, {3, "id"}, {4, "th"}, {-1, "th"}, {INT32_MIN, "th"}};
  for (const auto& [stored, code] : cases)
    EXPECT_EQ(Locale::ForValue(four, stored).code, code) << stored;
  // Without a Thai table an unknown value falls to the first language.
  EXPECT_EQ(Locale::ForValue(std::span(four).subspan(2), 9).code, "zh");

  // The generated tables: each language's own value selects it.
  for (const LanguageTable& language : Locale::Languages())
    EXPECT_EQ(&Locale::ForValue(language.value), &language) << language.code;
  EXPECT_EQ(Locale::ForValue(1000).code, "th");
}

TEST(Locale, EnglishAndThaiTextsAreTodays) {
  const LanguageTable& en = Locale::English();
  const LanguageTable& th = *Locale::WithCode("th");
  EXPECT_EQ(en.name, "English");
  EXPECT_EQ(th.name, "ไทย");
  const struct {
    std::string key, en, th;
  } cases[] = {
      {KeyLanguage::GAME_COMPLETE, "Good Job!!\nYou are complete the entire game.",
       "สำเร็จ!!\nคุณทายคำศัพท์ได้หมดทุกคำแล้ว"},
      {KeyLanguage::LANGUAGE, "English", "ไทย"},
      {KeyText::GS_BEST, "Best {0}", "สูงสุด {0}"},
      {KeyText::LINK_FAILED, "This link cannot be opened:\nno app on this device opens it.",
       "เปิดลิงก์นี้ไม่ได้\nไม่มีแอปในเครื่องนี้ที่เปิดได้"},
      {"word.Foods/hot-dog", "hot dog", "ฮอตดอก"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(Locale::Find(en, c.key), nullptr) << c.key;
    ASSERT_NE(Locale::Find(th, c.key), nullptr) << c.key;
    EXPECT_EQ(*Locale::Find(en, c.key), c.en);
    EXPECT_EQ(*Locale::Find(th, c.key), c.th);
  }
  EXPECT_EQ(Locale::Find(en, "key_game_complete"), nullptr);
  // Meanings by list position.
  EXPECT_EQ(Locale::Meaning(en, 0), "elephant");
  EXPECT_EQ(Locale::Meaning(th, 166), "พุดดิ้ง");
  EXPECT_EQ(Locale::Meaning(en, 167), "");
  EXPECT_EQ(Locale::Meaning(en, -1), "");
}

class LocaleWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vt_locale_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    prefs_ = testprefs::Open(dir_);
    world_ = std::make_unique<eng::World>(backend_, *prefs_);
  }
  void TearDown() override {
    world_.reset();
    prefs_.reset();
    testprefs::RemoveTestData(dir_);
  }

  std::string dir_;
  eng::HeadlessBackend backend_;
  std::unique_ptr<eng::IPrefs> prefs_;
  std::unique_ptr<eng::World> world_;
};

TEST_F(LocaleWorldTest, TheSavedLanguageGivesTheLabelItsTextFaceAndSpacing) {
  struct Case {
    std::optional<int32_t> stored;
    std::string_view code;
    std::string next;
    float spacing;  // the layout's 1.2 unless the language sets its own
  };
  const Case cases[] = {{std::nullopt, "en", "NEXT", 1.2f},
                        {0, "en", "NEXT", 1.2f},
                        {1, "th", "ถัดไป", 1.5f},
                        {-7, "th", "ถัดไป", 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    if (c.stored)
      prefs_->SetInt(Const::KEY_LANGUAGE, *c.stored);
    else
      prefs_->DeleteKey(Const::KEY_LANGUAGE);
    EXPECT_EQ(Locale::Current().code, c.code);
    ASSERT_NE(Locale::Text(KeyLanguage::NEXT), nullptr);
    EXPECT_EQ(*Locale::Text(KeyLanguage::NEXT), c.next);
    eng::Label* label = world_->Create("Text")->AddComponent<eng::Label>();
    label->font = "Fonts/Layout";
    label->lineSpacing = 1.2f;
    Locale::ApplyFace(label);
    EXPECT_EQ(label->font, std::string(Locale::Current().face));
    EXPECT_FLOAT_EQ(label->lineSpacing, c.spacing);
  }
  EXPECT_EQ(Locale::Text("txt_no_such_key"), nullptr);
  // Every language of the build is reached by its stored value.
  for (const LanguageTable& language : Locale::Languages()) {
    prefs_->SetInt(Const::KEY_LANGUAGE, language.value);
    EXPECT_EQ(&Locale::Current(), &language) << language.code;
    EXPECT_EQ(Locale::Meaning(0), Locale::Meaning(language, 0));
  }
}

TEST(Locale, WithoutAWorldTheLanguageIsEnglish) {
  ASSERT_EQ(eng::World::CurrentOrNull(), nullptr);
  EXPECT_EQ(Locale::Current().code, "en");
  ASSERT_NE(Locale::Text(KeyText::HOME_PLAY), nullptr);
  EXPECT_EQ(*Locale::Text(KeyText::HOME_PLAY), "PLAY");
}

}  // namespace
