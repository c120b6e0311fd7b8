// Font-chain run splitting and line wrapping, as pure functions over a fake two-face chain.
#include <gtest/gtest.h>

#include "engine/backend/sdl/TextRuns.h"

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
  // Every code point is 10 pixels wide.
  auto measure = [](std::string_view s) {
    int n = 0;
    for (size_t pos = 0; pos < s.size(); ++n) NextCodePoint(s, pos);
    return n * 10;
  };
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
