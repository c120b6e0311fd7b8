// The page's line wrapping: the browser's word segmenter (Intl.Segmenter, here Node's) gives the
// words of Thai text, and the shared wrapping code breaks only between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Text.h"
#include "engine/backend/sdl/TextRuns.h"
#include "engine/backend/web/WebBackend.h"

namespace {

int TenPerCodePoint(std::string_view s) {
  int n = 0;
  for (size_t pos = 0; pos < s.size(); ++n) eng::NextCodePoint(s, pos);
  return n * 10;
}

}  // namespace

TEST(PageWrap, ThaiBreaksOnlyBetweenTheSegmentersWords) {
  const std::vector<std::string> words = {"คำ", "ศัพท์", "ภาษา", "ญี่ปุ่น", "ที่", "ฉัน", "ได้", "เรียน"};
  std::string text;
  std::vector<size_t> between;  // the offsets where two of the words meet
  for (const auto& w : words) {
    if (!text.empty()) between.push_back(text.size());
    text += w;
  }
  const std::vector<size_t> said = eng::PageWordBreaks(text);
  ASSERT_FALSE(said.empty()) << "the page's runtime has no Intl.Segmenter";
  for (size_t at : said)
    EXPECT_NE(std::find(between.begin(), between.end(), at), between.end()) << "breaks at " << at;

  for (int width = 70; width <= 200; width += 10) {
    const auto lines = eng::sdl::WrapLines(text, width, TenPerCodePoint, eng::PageWordBreaks);
    EXPECT_GT(lines.size(), 1u);
    size_t at = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      at += lines[i].size();
      EXPECT_NE(std::find(between.begin(), between.end(), at), between.end())
          << width << ": line " << i << " \"" << lines[i] << "\" ends inside a word";
    }
  }
}

TEST(PageWrap, OffsetsCountUtf8BytesAcrossScripts) {
  // "ね😀 ภาษา": the emoji is two UTF-16 units and four bytes; the boundary before ภาษา is at 8.
  const std::vector<size_t> said = eng::PageWordBreaks("ね😀 ภาษา");
  EXPECT_NE(std::find(said.begin(), said.end(), 8u), said.end());
  EXPECT_TRUE(eng::PageWordBreaks("").empty());
}
