// Typed romaji read as kana against the kana a round offers: Hepburn and its common alternatives,
// ん and っ by their rules, and what matches no offered kana.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/Text.h"
#include "game/content/Romaji.h"

namespace {

struct TypingCase {
  const char* typed;
  std::u16string offered;  // each letter one offered kana
  const char* read;        // the kana read, one step per placed group, "|" between
  bool shaken;             // some letter matched nothing
};

// Types `typed` into a reader that offers `offered`; the groups read, "|"-separated.
std::string Read(const TypingCase& c, bool& shaken) {
  RomajiReader reader;
  const std::multiset<char16_t> offered(c.offered.begin(), c.offered.end());
  const auto offers = [&offered](std::u16string_view kana) {
    for (char16_t k : kana)
      if (!offered.count(k)) return false;
    return true;
  };
  std::string out;
  shaken = false;
  for (const char* p = c.typed; *p; ++p) {
    const RomajiReader::Step step = reader.Type(*p, offers);
    if (step.kind == RomajiReader::Kind::NoMatch) shaken = true;
    if (step.kind == RomajiReader::Kind::Kana)
      out += (out.empty() ? "" : "|") + eng::ToUtf8(step.kana);
  }
  return out;
}

TEST(RomajiReader, ReadsTypedRomajiAsTheOfferedKana) {
  const TypingCase cases[] = {
      {"zo", u"ぞう", "ぞ", false},
      {"zou", u"ぞう", "ぞ|う", false},
      {"kyuuri", u"きゅうり", "きゅ|う|り", false},
      {"KYU", u"きゅ", "きゅ", false},
      {"shi", u"し", "し", false},
      {"si", u"し", "し", false},
      {"chi", u"ち", "ち", false},
      {"ti", u"ち", "ち", false},
      {"ti", u"てぃち", "てぃ", false},  // as the card writes ティ, before ち
      {"tsu", u"つ", "つ", false},
      {"tu", u"つ", "つ", false},
      {"fu", u"ふ", "ふ", false},
      {"hu", u"ふ", "ふ", false},
      {"ji", u"じ", "じ", false},
      {"zi", u"じ", "じ", false},
      {"ji", u"ぢ", "ぢ", false},
      {"zu", u"づ", "づ", false},
      {"sha", u"しゃ", "しゃ", false},
      {"sya", u"しゃ", "しゃ", false},
      {"ja", u"じゃ", "じゃ", false},
      {"jya", u"じゃ", "じゃ", false},
      {"cho", u"ちょ", "ちょ", false},
      {"tyo", u"ちょ", "ちょ", false},
      {"wo", u"を", "を", false},
      {"fa", u"ふぁ", "ふぁ", false},
      {"ra-", u"らー", "ら|ー", false},
      // ん: before a consonant other than y, doubled, with an apostrophe, or at once when no
      // syllable of the n row is offered.
      {"pen", u"ぺん", "ぺ|ん", false},
      {"kon'iro", u"こんいろ", "こ|ん|い|ろ", false},
      {"konnniro", u"こんにろ", "こ|ん|に|ろ", false},
      {"konniro", u"こんいろ", "こ|ん|い|ろ", false},
      {"wo", u"お", "", true},
      {"o", u"を", "を", false},
      {"kanpa", u"かんぱな", "か|ん|ぱ", false},
      {"na", u"なん", "な", false},
      {"n", u"なん", "", false},  // waits: な may follow
      {"nn", u"なん", "ん", false},
      {"nya", u"にゃん", "にゃ", false},
      // っ: a doubled consonant; "tch" for っち.
      {"kk", u"っ", "っ", false},
      {"kitte", u"きって", "き|っ|て", false},
      {"zasshi", u"ざっし", "ざ|っ|し", false},
      {"kappa", u"かっぱ", "か|っ|ぱ", false},
      {"matcha", u"まっちゃ", "ま|っ|ちゃ", false},
      {"xtsu", u"っ", "っ", false},
      {"lya", u"ゃ", "ゃ", false},
      // Typing that matches no offered kana reads nothing.
      {"ka", u"き", "", true},
      {"q", u"き", "", true},
      {"kk", u"か", "", true},
      {"kyu", u"き", "", true},  // き is there, ゅ is not: nothing is placed
      {"k1", u"か", "", true},
      {"qa", u"あ", "あ", true},  // the letter after a mismatch starts again
  };
  for (const TypingCase& c : cases) {
    bool shaken = false;
    EXPECT_EQ(Read(c, shaken), c.read) << c.typed << " offered " << eng::ToUtf8(c.offered);
    EXPECT_EQ(shaken, c.shaken) << c.typed << " offered " << eng::ToUtf8(c.offered);
  }
}

TEST(RomajiReader, TheTableReadsEverySyllableTheCardWrites) {
  // Every plain kana's card romaji types it back.
  for (char16_t c = u'ぁ'; c <= u'ゖ'; ++c) {
    const std::u16string kana(1, c);
    if (c == u'っ' || c == u'ゐ' || c == u'ゑ' || c == u'ゕ' || c == u'ゖ' || c == u'ぁ' ||
        c == u'ぃ' || c == u'ぅ' || c == u'ぇ' || c == u'ぉ' || c == u'ゃ' || c == u'ゅ' ||
        c == u'ょ' || c == u'ゎ')
      continue;
    const std::vector<std::u16string> back = KanaOfRomaji(Romaji(kana, 0));
    EXPECT_NE(std::find(back.begin(), back.end(), kana), back.end())
        << eng::ToUtf8(kana) << " written " << Romaji(kana, 0);
  }
  EXPECT_TRUE(BeginsRomaji("ky"));
  EXPECT_TRUE(BeginsRomaji("n"));
  EXPECT_FALSE(BeginsRomaji("kyu"));
  EXPECT_EQ(ToKatakana(u'ぺ'), u'ペ');
  EXPECT_EQ(ToHiraganaLetter(u'ン'), u'ん');
  EXPECT_EQ(ToKatakana(u'ー'), u'ー');
}

}  // namespace
