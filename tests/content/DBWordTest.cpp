// The whole word list held against its published figures: counts, folders, lengths, scripts, the
// letters outside the kana tables, and the lookups at and beyond the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/content/DBWord.h"
#include "game/state/Const.h"

namespace {

constexpr char16_t LONG_VOWEL = u'ー';
constexpr char16_t SMALL_TSU = u'ッ';
constexpr char16_t SMALL_I = u'ィ';

bool InTable(const std::array<std::u16string, Const::KANA_COUNT>& table, char16_t letter) {
  return std::any_of(table.begin(), table.end(), [&](const std::u16string& entry) {
    return entry == std::u16string(1, letter);
  });
}

std::vector<int> PositionsContaining(const DBWord& db, char16_t letter) {
  std::vector<int> positions;
  for (int k = 0; k < db.Count(); ++k)
    if (db.GetAnswer(k)->find(letter) != std::u16string::npos) positions.push_back(k);
  return positions;
}

class DBWordTest : public ::testing::Test {
 protected:
  DBWord db;
};

TEST_F(DBWordTest, HoldsTheWholeListInFolderOrder) {
  ASSERT_EQ(db.Count(), 167);
  ASSERT_EQ(db._DB.size(), 167u);

  struct Folder {
    std::string name;
    int first, last;
  };
  const std::vector<Folder> folders = {
      {"Animals", 0, 70},           {"Colors", 71, 84},       {"Zodiacs", 85, 96},
      {"SexagenaryCycle", 97, 108}, {"Vegetables", 109, 129}, {"Fruits", 130, 142},
      {"Foods", 143, 157},          {"Desserts", 158, 166},
  };
  int expectedNext = 0;
  for (const Folder& folder : folders) {
    EXPECT_EQ(folder.first, expectedNext);
    expectedNext = folder.last + 1;
    const std::string prefix = "Quizs/" + folder.name + "/";
    for (int k = folder.first; k <= folder.last; ++k) {
      const std::string* path = db.GetImagePath(k);
      ASSERT_NE(path, nullptr) << k;
      EXPECT_EQ(path->rfind(prefix, 0), 0u) << "position " << k << ": " << *path;
      EXPECT_GT(path->size(), prefix.size()) << k;
      EXPECT_EQ(path->find('/', prefix.size()), std::string::npos) << *path;
    }
  }
  EXPECT_EQ(expectedNext, 167);

  std::set<std::string> paths;
  for (const Word& word : db._DB) paths.insert(word._Image);
  EXPECT_EQ(paths.size(), 167u) << "every picture path is unique";
}

TEST_F(DBWordTest, LookupsReadTheListThroughTheMap) {
  for (int k = 0; k < db.Count(); ++k) {
    const Word& word = db._DB[k];
    ASSERT_NE(db.GetImagePath(k), nullptr);
    EXPECT_EQ(*db.GetImagePath(k), word._Image);
    // Shared records: the lookup hands out the list's own text.
    EXPECT_EQ(db.GetAnswer(k), &word._Answer);
    EXPECT_EQ(db.IsHiragana(k), word._IsHiragana);
  }
}

TEST_F(DBWordTest, AnswerLengthsMatchThePublishedCounts) {
  std::map<size_t, int> byLength;
  std::vector<int> sevens;
  for (int k = 0; k < db.Count(); ++k) {
    size_t length = db.GetAnswer(k)->size();
    ++byLength[length];
    if (length == 7) sevens.push_back(k);
  }
  const std::map<size_t, int> expected = {{1, 1},  {2, 38}, {3, 45}, {4, 44},
                                          {5, 23}, {6, 11}, {7, 4},  {8, 1}};
  EXPECT_EQ(byLength, expected);
  EXPECT_EQ(sevens, (std::vector<int>{126, 152, 154, 161}));
}

TEST_F(DBWordTest, ScriptsAndLettersFitTheKanaTables) {
  int hiragana = 0, katakana = 0;
  for (int k = 0; k < db.Count(); ++k) {
    const std::u16string& answer = *db.GetAnswer(k);
    ASSERT_FALSE(answer.empty()) << k;
    if (db.IsHiragana(k)) {
      ++hiragana;
      for (char16_t letter : answer)
        EXPECT_TRUE(InTable(Const::HIRAGANA, letter))
            << "position " << k << " letter U+" << std::hex << int(letter);
    } else {
      ++katakana;
      for (char16_t letter : answer) {
        // Placed on tiles only as answer letters, never drawn as wrong ones.
        if (letter == LONG_VOWEL || letter == SMALL_TSU || letter == SMALL_I) {
          EXPECT_FALSE(InTable(Const::KATAKANA, letter));
          continue;
        }
        EXPECT_TRUE(InTable(Const::KATAKANA, letter))
            << "position " << k << " letter U+" << std::hex << int(letter);
      }
    }
  }
  EXPECT_EQ(hiragana, 111);
  EXPECT_EQ(katakana, 56);

  EXPECT_EQ(PositionsContaining(db, LONG_VOWEL),
            (std::vector<int>{25, 40, 84, 121, 122, 126, 127, 144, 147, 148, 149, 158, 159, 160,
                              161, 163, 164}));
  EXPECT_EQ(PositionsContaining(db, SMALL_TSU),
            (std::vector<int>{35, 121, 126, 134, 139, 151, 152, 153, 159}));
  EXPECT_EQ(PositionsContaining(db, SMALL_I), (std::vector<int>{150}));
}

TEST_F(DBWordTest, EdgePositions) {
  struct Case {
    int index;
    std::string image;
    std::u16string answer;
    bool hiragana;
  };
  const Case cases[] = {
      {0, "Quizs/Animals/elephant", u"ぞう", true},
      {5, "Quizs/Animals/mouse", u"ねずみ", true},
      {51, "Quizs/Animals/mosquito", u"か", true},
      {61, "Quizs/Animals/penguin", u"ペンギン", false},
      {66, "Quizs/Animals/albatross", u"アルバトロス", false},
      {83, "Quizs/Colors/navyblue", u"こんいろ", true},
      {97, "Quizs/SexagenaryCycle/mouse", u"ねずみどし", true},
      {123, "Quizs/Vegetables/chili", u"ごしきとうがらし", true},
      {150, "Quizs/Foods/spaguetti", u"スパゲティ", false},
      {166, "Quizs/Desserts/pudding", u"プリン", false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(db.GetImagePath(c.index), nullptr) << c.index;
    ASSERT_NE(db.GetAnswer(c.index), nullptr) << c.index;
    EXPECT_EQ(*db.GetImagePath(c.index), c.image);
    EXPECT_EQ(*db.GetAnswer(c.index), c.answer) << c.index;
    EXPECT_EQ(db.IsHiragana(c.index), c.hiragana) << c.index;
  }
  for (int absent : {167, -1, 1000, INT32_MIN}) {
    EXPECT_EQ(db.GetImagePath(absent), nullptr) << absent;
    EXPECT_EQ(db.GetAnswer(absent), nullptr) << absent;
    EXPECT_TRUE(db.IsHiragana(absent)) << absent;
  }
}

TEST_F(DBWordTest, ACopyReadsItsOwnRecords) {
  DBWord copy = db;
  ASSERT_EQ(copy.Count(), 167);
  EXPECT_EQ(copy.GetAnswer(0), &copy._DB[0]._Answer);
  EXPECT_EQ(*copy.GetAnswer(166), u"プリン");
}

TEST(KanaTables, AreAlignedAndInChartOrder) {
  ASSERT_EQ(Const::HIRAGANA.size(), 74u);
  ASSERT_EQ(Const::KATAKANA.size(), 74u);
  std::set<std::u16string> seen;
  for (size_t k = 0; k < Const::HIRAGANA.size(); ++k) {
    const std::u16string& h = Const::HIRAGANA[k];
    const std::u16string& kt = Const::KATAKANA[k];
    ASSERT_EQ(h.size(), 1u) << k;
    ASSERT_EQ(kt.size(), 1u) << k;
    EXPECT_GE(h[0], u'ぁ');
    EXPECT_LE(h[0], u'ゖ');
    // Katakana sits 0x60 code points above its hiragana twin.
    EXPECT_EQ(kt[0], h[0] + 0x60) << "position " << k;
    EXPECT_TRUE(seen.insert(h).second) << "duplicate at " << k;
  }
  const std::pair<size_t, std::u16string> anchors[] = {
      {0, u"あ"},  {4, u"お"},  {5, u"か"},  {35, u"や"}, {37, u"よ"}, {38, u"ら"},
      {43, u"わ"}, {44, u"を"}, {45, u"ん"}, {46, u"が"}, {51, u"ざ"}, {56, u"だ"},
      {61, u"ば"}, {66, u"ぱ"}, {70, u"ぽ"}, {71, u"ゃ"}, {73, u"ょ"}};
  for (const auto& [k, letter] : anchors) EXPECT_EQ(Const::HIRAGANA[k], letter) << k;
  EXPECT_EQ(Const::KATAKANA[45], u"ン");
  EXPECT_EQ(Const::KATAKANA[73], u"ョ");
}

}  // namespace
