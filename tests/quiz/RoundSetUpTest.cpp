// Round set-up: for every word and many seeds the round is built by the layout rules the hints
// rely on; the exact-fit template; the last word; a first start with no saved index.
#include <algorithm>
#include <set>

#include "tests/quiz/QuizFixture.h"

namespace quiztest {
namespace {

const std::u16string LONG_VOWEL = u"ー";
const std::u16string SMALL_TSU = u"ッ";

// Every invariant of a freshly built round of the word on screen.
void ExpectFreshRound(QuizTest& t, UIGameScene& scene, const std::string& where) {
  SCOPED_TRACE(where);
  const std::u16string answer = t.Answer();
  const size_t l = answer.size();
  eng::Object* tiles = t.Tiles();
  const size_t n = tiles->ChildCount();
  ASSERT_EQ(t.Blocks()->ChildCount(), l);
  for (size_t i = 0; i < l; ++i) {
    EXPECT_EQ(QuizTest::Text(t.Slot(static_cast<int32_t>(i))), "");
    EXPECT_EQ(t.Link(static_cast<int32_t>(i)), -1);
  }
  const auto& ia = scene.CurrentRound().IndexAnswers();
  ASSERT_EQ(ia.size(), n);
  std::vector<int32_t> sorted(ia.begin(), ia.end());
  std::sort(sorted.begin(), sorted.end());
  for (size_t k = 0; k < n; ++k)
    EXPECT_EQ(sorted[k], static_cast<int32_t>(k)) << "not a permutation";
  for (size_t i = 0; i < l; ++i)
    EXPECT_EQ(eng::ToUtf16(QuizTest::Text(tiles->Child(static_cast<size_t>(ia[i])))),
              answer.substr(i, 1));
  const bool hiragana = Game::instance()->_DBWord.IsHiragana(scene.Index());
  const auto& script = hiragana ? Const::HIRAGANA : Const::KATAKANA;
  for (size_t k = l; k < n; ++k) {
    const std::u16string wrong =
        eng::ToUtf16(QuizTest::Text(tiles->Child(static_cast<size_t>(ia[k]))));
    EXPECT_NE(std::find(script.begin(), script.end(), wrong), script.end())
        << "not in the word's script";
    EXPECT_EQ(answer.find(wrong), std::u16string::npos)
        << "a wrong tile shows a letter of the answer";
    EXPECT_NE(wrong, LONG_VOWEL);
    EXPECT_NE(wrong, SMALL_TSU);
  }
  for (size_t k = 0; k < n; ++k) EXPECT_TRUE(tiles->Child(k)->ShownSelf());
  EXPECT_EQ(scene.CurrentRound().IndexRemoveLetter(), std::vector<int32_t>(n - l, -1));
  EXPECT_EQ(scene.CurrentRound().CountRemoveLetter(), 0);
  EXPECT_FALSE(scene.GameEndFlag());
  EXPECT_TRUE(scene.TileArea()->ShownSelf());
  EXPECT_FALSE(t.Any("GameEnd")->ShownSelf());
}

TEST_F(QuizTest, EveryWordBuildsByTheLayoutRulesOverManySeeds) {
  const int words = Game::instance()->_DBWord.Count();
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    // Word 0 is built by the screen's start, every later word by NextGame from the saved index.
    Open(0, 100, seed);
    ExpectFreshRound(*this, *Scene(), "word 0 seed " + std::to_string(seed));
    for (int index = 1; index < words; ++index) {
      prefs_->SetInt(Const::KEY_QUIZ_INDEX, index);
      world_->Seed(seed * 7919u + static_cast<uint32_t>(index));
      Scene()->NextGame();
      ASSERT_EQ(Scene()->Index(), index);
      ExpectFreshRound(*this, *Scene(),
                       "word " + std::to_string(index) + " seed " + std::to_string(seed));
      if (HasFailure()) return;
    }
  }
}

TEST_F(QuizTest, AnswerTilesAreSpreadOverAllPlaces) {
  // Over many seeds the tile of answer letter 0 of word 0 lands on every tile at least once.
  Open(0);
  std::set<int32_t> places;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    world_->Seed(seed);
    Scene()->NextGame();
    places.insert(R().IndexAnswers()[0]);
  }
  EXPECT_EQ(places.size(), Tiles()->ChildCount());
}

TEST_F(QuizTest, NextGameReplacesTheRoundAfterAWin) {
  Open(3);
  Spell();
  ASSERT_TRUE(Scene()->GameEndFlag());
  eng::Handle<eng::Object> oldSlot(Slot(0));
  Scene()->NextGame();
  world_->Frame();
  EXPECT_EQ(Scene()->Index(), 4);
  EXPECT_FALSE(oldSlot) << "the old round's slots are destroyed";
  ExpectFreshRound(*this, *Scene(), "after the win of word 3");
}

TEST_F(QuizTest, NoSavedIndexPlaysTheFirstWord) {
  Open(std::nullopt);
  EXPECT_EQ(Scene()->Index(), 0);
  EXPECT_TRUE(eng::Log::Contains("Index: 0"));
  ExpectFreshRound(*this, *Scene(), "first start");
}

TEST_F(QuizTest, NextGameOnTheLastWordOnlyLogs) {
  Open(166);
  Win();
  ASSERT_TRUE(Scene()->GameEndFlag());
  std::vector<eng::Object*> slots;
  for (size_t i = 0; i < Blocks()->ChildCount(); ++i) slots.push_back(Blocks()->Child(i));
  const auto tiles = R().IndexAnswers();
  Scene()->NextGame();
  world_->Frame();
  EXPECT_TRUE(eng::Log::Contains("Finished all vocab"));
  ASSERT_EQ(Blocks()->ChildCount(), slots.size());
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(Blocks()->Child(i), slots[i]);
  EXPECT_EQ(R().IndexAnswers(), tiles);
  EXPECT_TRUE(Any("GameEnd")->ShownSelf());
  EXPECT_FALSE(Any("GuessAnswer")->ShownSelf());
  EXPECT_EQ(SavedIndex(), 166);
}

// The quiz screen with only as many tiles as word 0 has letters ("ぞう").
const std::string EXACT_FIT = "QuizTest.ExactFit";

TEST_F(QuizTest, ATemplateWithExactlyOneTilePerLetterHasNoWrongLetters) {
  eng::Templates::RegisterScreen(EXACT_FIT, [](eng::World& w) {
    (*eng::Templates::FindScreen(Const::SCENE_GAME))(w);
    eng::Object* tiles = w.Find("GuessAnswer");
    eng::Object* spare = w.Create("SpareTiles");
    spare->SetShown(false);
    while (tiles->ChildCount() > 2) tiles->Child(2)->SetParent(spare, false);
  });
  Open(0, 100, 1, true, EXACT_FIT);
  ASSERT_EQ(Tiles()->ChildCount(), 2u);
  ExpectFreshRound(*this, *Scene(), "exact fit");
  EXPECT_TRUE(R().IndexRemoveLetter().empty());
  // Nothing to remove: the bomb only clicks.
  const size_t clicks = Clicks();
  Press("BtnRemoveLetter");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(Coins(), 100);
  Spell();
  EXPECT_TRUE(Scene()->GameEndFlag());
}

}  // namespace
}  // namespace quiztest
