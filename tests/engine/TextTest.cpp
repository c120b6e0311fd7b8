#include <gtest/gtest.h>

#include "engine/Text.h"

using eng::ToUtf16;
using eng::ToUtf8;

TEST(Text, KanaAndThaiRoundTripOneCodeUnitPerLetter) {
  struct Case {
    std::u16string u16;
    std::string u8;
  } cases[] = {
      {u"ぞう", "ぞう"},
      {u"ラーメン", "ラーメン"},
      {u"ถัดไป", "ถัดไป"},
      {u"X100", "X100"},
      {u"", ""},
      {u"😀", "😀"},  // outside the BMP: a surrogate pair
  };
  for (auto& c : cases) {
    EXPECT_EQ(ToUtf8(c.u16), c.u8);
    EXPECT_EQ(ToUtf16(c.u8), c.u16);
  }
  EXPECT_EQ(ToUtf16("ぞう").size(), 2u);
  EXPECT_EQ(std::string("ぞう").size(), 6u);
}

TEST(Text, InvalidInputBecomesReplacementCharacters) {
  EXPECT_EQ(ToUtf16("a\xff" "b"), u"a\uFFFDb");
  EXPECT_EQ(ToUtf16("\xe3\x81"), u"\uFFFD\uFFFD");  // truncated sequence
  EXPECT_EQ(ToUtf16("\xc0\xaf"), u"\uFFFD\uFFFD");  // overlong: each byte replaced
  EXPECT_TRUE(eng::IsValidUtf8("ぞう ถัดไป"));
  for (const char* bad : {"a\xff", "\xe3\x81", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
    EXPECT_FALSE(eng::IsValidUtf8(bad)) << bad;
  EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}
