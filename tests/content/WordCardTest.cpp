// The word card's data: the romaji reading of every answer and the two meanings of every word.
#include <gtest/gtest.h>

#include <string>

#include "engine/Text.h"
#include "game/content/DBWord.h"
#include "game/content/Romaji.h"
#include "game/content/WordMeanings.h"

namespace {

TEST(Romaji, FollowsTheCardsHepburnRules) {
  struct Case {
    const char16_t* kana;
    const char* romaji;
  } cases[] = {
      {u"ぞう", "zou"},     // vowels letter by letter
      {u"きゃ", "kya"},     // small ya joins the i-kana
      {u"ちょう", "chou"},  // ch, sh, j take the vowel directly
      {u"じゃがいも", "jagaimo"},
      {u"しゃしん", "shashin"},
      {u"きんぎょ", "kingyo"},
      {u"ホットドッグ", "hottodoggu"},  // small tsu doubles the next consonant
      {u"マッチ", "matchi"},            // ... and is t before ch
      {u"カンガルー", "kangarū"},       // the long mark writes a macron
      {u"ケーキ", "kēki"},
      {u"ビーバー", "bībā"},
      {u"ヘーゼルナッツ", "hēzerunattsu"},
      {u"ソーセージ", "sōsēji"},
      {u"てんいん", "ten'in"},       // n before a vowel
      {u"きんようび", "kin'youbi"},  // ... or y
      {u"さんぽ", "sanpo"},          // n stays n before p, b, m
      {u"サンドウイッチ", "sandouitchi"},
      {u"ふじ", "fuji"},
      {u"つづく", "tsuzuku"},
      {u"ぢ", "ji"},
      {u"を", "o"},
      {u"ファ", "fa"},  // loan-word sounds
      {u"ティ", "ti"},
      {u"ウィ", "wi"},
      {u"シェ", "she"},
      {u"ヴァ", "va"},
      {u"ゃ", "ya"},  // a small letter on its own
      {u"っ", ""},    // nothing to double
      {u"ー", ""},    // nothing to lengthen
      {u"A", "A"},    // not kana: kept
  };
  for (const Case& c : cases) EXPECT_EQ(Romaji(c.kana), c.romaji) << eng::ToUtf8(c.kana);
}

TEST(Romaji, EveryAnswerReadsInLatinLetters) {
  DBWord db;
  for (int i = 0; i < db.Count(); ++i) {
    const std::string r = Romaji(*db.GetAnswer(i));
    ASSERT_FALSE(r.empty()) << "word " << i;
    // Only a-z, the apostrophe and the five macron vowels may remain.
    const std::u16string wide = eng::ToUtf16(r);
    for (char16_t c : wide)
      EXPECT_TRUE((c >= u'a' && c <= u'z') || c == u'\'' ||
                  std::u16string_view(u"āīūēō").find(c) != std::u16string_view::npos)
          << "word " << i << " (" << eng::ToUtf8(*db.GetAnswer(i)) << ") reads " << r;
  }
  EXPECT_EQ(Romaji(*db.GetAnswer(0)), "zou");
  EXPECT_EQ(Romaji(*db.GetAnswer(144)), "rāmen");
  EXPECT_EQ(Romaji(*db.GetAnswer(159)), "kukkī");
  EXPECT_EQ(Romaji(*db.GetAnswer(110)), "kyabetsu");
}

TEST(WordMeanings, EveryWordHasAnEnglishAndAThaiMeaningInListOrder) {
  DBWord db;
  ASSERT_EQ(WordMeaningCount(), db.Count());
  for (int i = 0; i < db.Count(); ++i) {
    const WordMeaning* m = GetWordMeaning(i);
    ASSERT_NE(m, nullptr) << i;
    const std::string& image = *db.GetImagePath(i);
    EXPECT_EQ(image.substr(image.rfind('/') + 1), m->picture) << "row " << i << " is out of order";
    const std::string en = m->en;
    ASSERT_FALSE(en.empty()) << i;
    // Readable English: letters and single spaces, no file-name leftovers.
    for (char c : en)
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ')
          << "word " << i << ": '" << en << "'";
    EXPECT_EQ(en.find("  "), std::string::npos) << en;
    const std::u16string th = eng::ToUtf16(m->th);
    ASSERT_FALSE(th.empty()) << i;
    for (char16_t c : th) EXPECT_TRUE(c >= 0x0E01 && c <= 0x0E5B) << "word " << i << ": " << m->th;
  }
  EXPECT_STREQ(GetWordMeaning(0)->en, "elephant");
  EXPECT_STREQ(GetWordMeaning(12)->en, "panda");
  EXPECT_STREQ(GetWordMeaning(151)->en, "hot dog");
  EXPECT_EQ(GetWordMeaning(-1), nullptr);
  EXPECT_EQ(GetWordMeaning(db.Count()), nullptr);
}

}  // namespace
