// Coins and hints: prices against the stored balance, refusals, the remove-a-wrong-letter rules,
// the reveal and solve hints and the wins they make, the coin label, and the balance ceiling.
#include <limits>
#include <set>

#include "tests/quiz/QuizFixture.h"

namespace quiztest {
namespace {

struct PriceCase {
  const char* name;
  int32_t coins;
  const char* button;
  bool allowed;
  int32_t coinsAfter;
};
void PrintTo(const PriceCase& c, std::ostream* os) { *os << c.name; }

class HintPrices : public QuizTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(HintPrices, AHintRunsOnlyWhenTheBalanceCoversItsPrice) {
  const PriceCase& c = GetParam();
  Open(0, c.coins);  // "ぞう": a reveal leaves one slot empty, a solve wins
  const size_t clicks = Clicks();
  Press(c.button);
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(Coins(), c.coinsAfter);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X" + std::to_string(c.coinsAfter));
  EXPECT_EQ(eng::Log::Contains("coin not enough"), !c.allowed);
  if (!c.allowed) {
    EXPECT_EQ(Text(Slot(0)), "");
    EXPECT_EQ(R().CountRemoveLetter(), 0);
    for (size_t t = 0; t < Tiles()->ChildCount(); ++t) EXPECT_TRUE(Tiles()->Child(t)->ShownSelf());
  }
}

INSTANTIATE_TEST_SUITE_P(Balances, HintPrices,
                         ::testing::Values(PriceCase{"Remove14", 14, "BtnRemoveLetter", true, 9},
                                           PriceCase{"Reveal14", 14, "BtnHintLetter", false, 14},
                                           PriceCase{"Solve14", 14, "BtnSolveQuiz", false, 14},
                                           PriceCase{"Remove5", 5, "BtnRemoveLetter", true, 0},
                                           PriceCase{"Remove4", 4, "BtnRemoveLetter", false, 4},
                                           PriceCase{"Reveal15", 15, "BtnHintLetter", true, 0},
                                           PriceCase{"Solve29", 29, "BtnSolveQuiz", false, 29},
                                           PriceCase{"Solve30", 30, "BtnSolveQuiz", true, 5},
                                           PriceCase{"NegativeBalance", -3, "BtnRemoveLetter",
                                                     false, -3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuizTest, RemovalsTakeEveryWrongTileOnceThenChargeNothing) {
  Open(0, 100);
  const int32_t wrong = static_cast<int32_t>(Tiles()->ChildCount()) - Length();
  const std::set<int32_t> wrongTiles(R().IndexAnswers().begin() + Length(),
                                     R().IndexAnswers().end());
  std::set<int32_t> removed;
  for (int32_t k = 0; k < wrong; ++k) {
    Press("BtnRemoveLetter");
    const int32_t t = R().IndexRemoveLetter()[static_cast<size_t>(k)];
    EXPECT_TRUE(wrongTiles.count(t)) << "removed tile " << t << " carries an answer letter";
    EXPECT_TRUE(removed.insert(t).second) << "tile " << t << " removed twice";
    EXPECT_FALSE(Tile(t)->ShownSelf());
    EXPECT_TRUE(eng::Log::Contains("guessAnswerIndex " + std::to_string(t)));
  }
  EXPECT_EQ(R().CountRemoveLetter(), wrong);
  EXPECT_EQ(Coins(), 100 - 5 * wrong);
  const size_t clicks = Clicks(), lines = eng::Log::Lines().size();
  Press("BtnRemoveLetter");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(Coins(), 100 - 5 * wrong);
  EXPECT_EQ(eng::Log::Lines().size(), lines) << "nothing is logged once every wrong letter is gone";
  // Only the answer's tiles are left.
  for (int32_t i = 0; i < Length(); ++i) EXPECT_TRUE(AnswerTile(i)->ShownSelf());
}

TEST_F(QuizTest, RemovingAWrongLetterFromASlotEmptiesItForGood) {
  Open(2, 100);  // "うさぎ"
  eng::Object* placed = WrongTile(3);
  const int32_t placedIndex = placed->SiblingIndex();
  Press(placed);
  Press(AnswerTile(1));
  ASSERT_EQ(Link(0), placedIndex);
  // Remove until the placed tile is picked; every wrong tile is picked once, so it comes.
  while (Text(Slot(0)) != "") {
    ASSERT_LT(R().CountRemoveLetter(), static_cast<int32_t>(Tiles()->ChildCount()) - Length());
    Press("BtnRemoveLetter");
  }
  EXPECT_EQ(R().IndexRemoveLetter()[static_cast<size_t>(R().CountRemoveLetter() - 1)], placedIndex);
  EXPECT_EQ(Link(0), -1);
  EXPECT_EQ(Text(Slot(1)), Letter(1)) << "the other slot keeps its letter";
  Press(Slot(0));
  EXPECT_FALSE(placed->ShownSelf()) << "a removed letter never comes back";
}

TEST_F(QuizTest, RevealWritesTheFirstEmptySlotEvenBehindWrongLetters) {
  Open(2, 100);  // "うさぎ"
  Press(WrongTile(0));
  Press(WrongTile(1));
  Press("BtnHintLetter");
  EXPECT_EQ(Text(Slot(2)), Letter(2));
  EXPECT_EQ(Link(2), R().IndexAnswers()[2]);
  EXPECT_FALSE(AnswerTile(2)->ShownSelf());
  EXPECT_EQ(Coins(), 85);
  // The row is now full and wrong: it flashes; a second reveal charges nothing and flashes again.
  EXPECT_EQ(world_->RunningSequences(Scene()), 1u);
  Press("BtnHintLetter");
  EXPECT_EQ(Coins(), 85);
  EXPECT_EQ(world_->RunningSequences(Scene()), 2u);
  EXPECT_FALSE(Scene()->GameEndFlag());
}

TEST_F(QuizTest, RevealOfAPlacedTileLinksItTwice) {
  Open(2, 100);
  Press(AnswerTile(1));    // the tile of letter 1 sits in slot 0
  Press("BtnHintLetter");  // slot 1 gets letter 1 and links the same tile
  EXPECT_EQ(Link(0), Link(1));
  EXPECT_EQ(Text(Slot(1)), Letter(1));
  Press(Slot(0));
  EXPECT_TRUE(AnswerTile(1)->ShownSelf());
  EXPECT_EQ(Text(Slot(1)), Letter(1)) << "the other slot keeps the letter";
}

TEST_F(QuizTest, RevealCompletingARightRowWins) {
  Open(5, 100);  // "ねずみ"
  Press(AnswerTile(0));
  Press(AnswerTile(1));
  Press("BtnHintLetter");
  EXPECT_TRUE(Scene()->GameEndFlag());
  EXPECT_EQ(Coins(), 100 - 15 + 5);
  EXPECT_EQ(SavedIndex(), 6);
}

TEST_F(QuizTest, SolveWinsLikeAnyRightRowAndLaterHintsOnlyClick) {
  Open(10, 30);  // "ライオン", katakana
  Press(WrongTile(0));
  Press("BtnSolveQuiz");
  for (int32_t i = 0; i < Length(); ++i) EXPECT_EQ(Text(Slot(i)), Letter(i));
  EXPECT_TRUE(Scene()->GameEndFlag());
  EXPECT_EQ(Coins(), 5);
  EXPECT_EQ(SavedIndex(), 11);
  // The solution is held on screen like a spelled one before the panel comes.
  EXPECT_TRUE(Scene()->Holding());
  RunSeconds(UIGameScene::SOLVED_HOLD_SECONDS + 0.05f);
  EXPECT_TRUE(Any("GameEnd")->ShownSelf());
  // The end panel covers the hint buttons; their handlers refuse after the win all the same.
  prefs_->SetInt(Const::KEY_COIN_AMOUNT, 100);
  const size_t clicks = Clicks();
  Scene()->PressHint(quiz::HintId::RemoveLetter);
  Scene()->PressHint(quiz::HintId::RevealLetter);
  Scene()->PressHint(quiz::HintId::SolveQuiz);
  EXPECT_EQ(Clicks(), clicks + 3);
  EXPECT_EQ(Coins(), 100);
  EXPECT_EQ(R().CountRemoveLetter(), 0);
  EXPECT_FALSE(eng::Log::Contains("coin not enough"));
}

TEST_F(QuizTest, TheCoinLabelShowsTheStoredBalance) {
  Open(0, 100);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X100");
}

TEST_F(QuizTest, RewardsStopAtTheLargestBalanceInsteadOfWrapping) {
  const int32_t max = std::numeric_limits<int32_t>::max();
  Open(0, max - 2);
  Win();
  EXPECT_EQ(Coins(), max);
  Press("BtnShare");
  EXPECT_EQ(Coins(), max);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X" + std::to_string(max));
  EXPECT_EQ(prefs_->GetInt(Const::KEY_ALREADY_SHARE), 1);
}

}  // namespace
}  // namespace quiztest
