// Font-chain run splitting and line wrapping, as pure functions over a fake two-face chain.
#include <gtest/gtest.h>

#include "engine/backend/sdl/LineBreaker.h"
#include "engine/backend/sdl/TextRuns.h"

using eng::sdl::BreakOffsets;
using eng::sdl::LineBreaker;
using eng::sdl::NextCodePoint;
using eng::sdl::SplitRuns;
using eng::sdl::TextRun;
using eng::sdl::WrapLines;

namespace {

// Face 0: ASCII and kana (like the rounded Latin + kana face). Face 1: Thai and the space (like
// Noto Sans Thai, which has no "!").
bool FakeChain(int face, char32_t c) {
  if (face == 0) return (c >= 0x20 && c < 0x7F) || (c >= 0x3040 && c <= 0x30FF);
  return c == U' ' || (c >= 0x0E00 && c <= 0x0E7F);
}

// Every code point is 10 pixels wide.
int TenPerCodePoint(std::string_view s) {
  int n = 0;
  for (size_t pos = 0; pos < s.size(); ++n) NextCodePoint(s, pos);
  return n * 10;
}

struct RunCase {
  const char* name;
  std::string text;
  std::vector<TextRun> runs;
};

}  // namespace

TEST(TextRuns, SplitsALabelByTheFirstFaceThatHasEachCharacter) {
  const std::vector<RunCase> cases = {
      {"empty", "", {}},
      {"latin only", "Free coins", {{0, "Free coins"}}},
      {"thai only", "รับเหรียญ", {{1, "รับเหรียญ"}}},
      {"thai with a mark the thai face lacks", "รับเหรียญฟรี!", {{1, "รับเหรียญฟรี"}, {0, "!"}}},
      {"kana", "ねこ", {{0, "ねこ"}}},
      {"mixed, spaces stay with the run before them",
       "Coins: เหรียญ 5",
       {{0, "Coins: "}, {1, "เหรียญ "}, {0, "5"}}},
      {"no face has it: first face", "☃x", {{0, "☃x"}}},
      {"no face has it after thai", "ก☃", {{1, "ก"}, {0, "☃"}}},
      {"invalid bytes kept for the first face", "a\xFF", {{0, "a\xFF"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitRuns(c.text, 2, FakeChain), c.runs) << c.name;
}

TEST(TextRuns, DecodesUtf8AndReplacesBadBytes) {
  const std::string s =
      "aé€😀\xC3(\xE2\x82\xC0\x80";  // truncated, overlong and lone bytes at the end
  std::vector<char32_t> got;
  for (size_t pos = 0; pos < s.size();) got.push_back(NextCodePoint(s, pos));
  const std::vector<char32_t> want = {U'a', 0xE9,   0x20AC, 0x1F600, 0xFFFD,
                                      U'(', 0xFFFD, 0xFFFD, 0xFFFD,  0xFFFD};
  EXPECT_EQ(got, want);
}

TEST(TextRuns, WrapsGreedilyAtSpacesKanaAndClusters) {
  const auto measure = TenPerCodePoint;
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"empty", "", 100, {""}},
      {"no wrapping", "aaa bbb ccc", 0, {"aaa bbb ccc"}},
      {"words", "aaa bbb ccc", 70, {"aaa bbb", "ccc"}},
      {"spaces at a break are dropped", "aaa   bbb", 50, {"aaa", "bbb"}},
      {"embedded line breaks, blank line kept", "one\n\ntwo", 100, {"one", "", "two"}},
      {"line breaks without wrapping", "a\nb", 0, {"a", "b"}},
      {"a word wider than the line", "abcdefghij", 40, {"abcd", "efgh", "ij"}},
      {"kana break anywhere", "ねこがすきです", 30, {"ねこが", "すきで", "す"}},
      {"no break before a full stop", "ねこ。いぬ", 20, {"ね", "こ。", "いぬ"}},
      {"a thai mark stays with its base", "กักั", 10, {"กั", "กั"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapLines(c.text, c.width, measure), c.lines) << c.name;
}

TEST(TextRuns, TakesAWordBreakersOffsetsOnlyBetweenCharactersOfSpacelessScripts) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<size_t> said;  // what the word breaker answers
    std::vector<size_t> breaks;
  };
  // "ภาษา" and "ไทย" are 12 and 9 bytes; "。" and "ข" 3.
  const std::vector<Case> cases = {
      {"thai words", "ภาษาไทย", {12}, {12}},
      {"latin breaks at spaces only, whatever the breaker says", "foo-bar baz", {4, 8}, {8}},
      {"a space breaks even when the breaker is silent", "a b", {}, {2}},
      {"never before closing punctuation", "ภาษา。ไทย", {12, 15}, {15}},
      {"never before a space or a mark", "ก ขั", {3, 4, 7}, {4}},
      {"an offset inside a character is ignored", "ภาษาไทย", {1, 13}, {}},
      {"chinese where the breaker says", "我喜欢你", {3, 9}, {3, 9}},
  };
  for (const auto& c : cases) {
    const auto said = [&c](std::string_view) { return c.said; };
    EXPECT_EQ(BreakOffsets(c.text, said), c.breaks) << c.name;
  }
  // Without a breaker a Thai run has no break inside it; CJK breaks between its characters.
  EXPECT_EQ(BreakOffsets("ภาษาไทย", {}), std::vector<size_t>{});
  EXPECT_EQ(BreakOffsets("我喜欢", {}), (std::vector<size_t>{3, 6}));
}

// The whole words of `text` (in order) that a wrap's lines may hold; true when every line is a
// run of whole words, i.e. no line starts or ends inside one.
bool LinesAreWholeWords(const std::vector<std::string>& lines, std::vector<std::string> words) {
  size_t w = 0;
  for (const std::string& line : lines) {
    std::string built;
    while (w < words.size() && built.size() < line.size()) built += words[w++];
    if (built != line) return false;
  }
  return w == words.size();
}

TEST(LineBreaker, ThaiWrapsOnlyBetweenWords) {
  LineBreaker breaker;
  // The share text's "vocabulary of the Japanese language that I learnt", word by word.
  const std::vector<std::string> words = {"คำ", "ศัพท์", "ภาษา", "ญี่ปุ่น", "ที่", "ฉัน", "ได้", "เรียน"};
  std::string text;
  for (const auto& w : words) text += w;
  // From the longest word's width (ญี่ปุ่น: seven code points) up: no word needs cutting.
  for (int width = 70; width <= 200; width += 10) {
    const auto lines = WrapLines(text, width, TenPerCodePoint, breaker.AsWordBreaks());
    EXPECT_GT(lines.size(), 1u) << width;
    EXPECT_TRUE(LinesAreWholeWords(lines, words)) << width << ": " << testing::PrintToString(lines);
  }
  // Without the breaker the same text is cut inside its words: the fault the breaker mends.
  EXPECT_FALSE(LinesAreWholeWords(WrapLines(text, 100, TenPerCodePoint), words));
}

TEST(LineBreaker, ChineseFitsItsBoxAndNoLineStartsWithClosingPunctuation) {
  LineBreaker breaker;
  const std::string text = "我们一起学习日语吧！每天学习五个新单词，好吗？";
  for (int width = 30; width <= 120; width += 10) {
    const auto lines = WrapLines(text, width, TenPerCodePoint, breaker.AsWordBreaks());
    std::string joined;
    for (const auto& line : lines) {
      joined += line;
      EXPECT_LE(TenPerCodePoint(line), width) << line;
      for (const char* closing : {"！", "，", "？"})
        EXPECT_NE(line.rfind(closing, 0), 0u) << width << ": " << line;
    }
    EXPECT_EQ(joined, text);
  }
}

TEST(LineBreaker, LatinAndKanaWrapAsWithoutIt) {
  LineBreaker breaker;
  for (const std::string text :
       {"Free coins! Watch a video", "well-known words, don't stop", "ねこがすきです。いぬ"})
    for (int width = 30; width <= 120; width += 10)
      EXPECT_EQ(WrapLines(text, width, TenPerCodePoint, breaker.AsWordBreaks()),
                WrapLines(text, width, TenPerCodePoint))
          << text << " at " << width;
}
