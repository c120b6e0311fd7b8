// Review rounds on the quiz screen, and what every round tells its word's record: the due words
// played in their order as ordinary rounds that pay the review's coins, leave the saved index and
// the list's saved round alone, count "Review k / n" in the top band and go home after the last.
#include "game/quiz/Round.h"
#include "game/state/Progress.h"
#include "game/state/Review.h"
#include "game/state/SavedRound.h"
#include "game/state/WordRecords.h"
#include "tests/quiz/QuizFixture.h"

namespace quiztest {
namespace {

constexpr int32_t DAY = 20000;

class ReviewTest : public QuizTest {
 public:
  void TearDown() override {
    review::SetToday(std::nullopt);
    QuizTest::TearDown();
  }
  review::WordRecord Record(int32_t index) {
    progress::ReadView view(*prefs_);
    return records::Read(view, index);
  }
  // Fills the row with wrong letters (a wrong row), then empties it again.
  void SpellWrongRow() {
    for (int32_t j = 0; j < Length(); ++j) Press(WrongTile(j));
    for (int32_t i = Length() - 1; i >= 0; --i) Press(Slot(i));
  }
  // Spells the row from answer letter `from` on (the letters before it were revealed) and waits
  // out the hold.
  void WinFrom(int32_t from) {
    for (int32_t i = from; i < Length(); ++i) Press(AnswerTile(i));
    flyText_ = world_->Find("CoinFly") ? Text(world_->Find("CoinFly")) : "";
    RunSeconds(UIGameScene::SOLVED_HOLD_SECONDS + 0.05f);
    ASSERT_TRUE(Any("GameEnd")->ShownSelf());
  }
  std::string flyText_;
  std::string TopBand() { return LabelNamed("TxtWordNumber")->text; }
  void StartReview() {
    eng::Log::Clear();
    ASSERT_TRUE(UIGameScene::OpenReview(*world_));
    world_->Frame();
    world_->Frame();
    ASSERT_NE(Scene(), nullptr);
    ASSERT_TRUE(Scene()->Reviewing());
  }
};

TEST_F(ReviewTest, APlayedRoundTellsTheRecordItsPaidHintsAndWrongRows) {
  review::SetToday(DAY);
  Open(4, 100);
  SpellWrongRow();
  SpellWrongRow();
  Press("BtnHintLetter");
  WinFrom(1);
  const review::WordRecord r = Record(4);
  EXPECT_EQ(r.solved, 1);
  EXPECT_EQ(r.hints, 1);
  EXPECT_EQ(r.wrongRows, 2);
  EXPECT_EQ(r.missed, 1);
  EXPECT_EQ(Coins(), 100 - Const::VALUE_HINT_A_LETTER + Const::VALUE_COIN_WIN_ADD);

  // A round rebuilt from the store brings its paid hints along; the solve counts one more.
  Press("BtnShareNext");
  Press("BtnRemoveLetter");
  Open(std::nullopt, 100);
  ASSERT_EQ(Scene()->Index(), 5);
  Press("BtnSolveQuiz");
  EXPECT_EQ(Record(5).hints, 2);
}

TEST_F(ReviewTest, TheDueWordsPlayAsRoundsThatPayTwoAndLeaveTheListAlone) {
  // Three words won on one day, word 2 with a wrong row; the whole list was finished (166).
  review::SetToday(DAY);
  progress::SaveWin(*prefs_, 0);
  progress::SaveWin(*prefs_, 2, 0, {0, 1});
  progress::SaveWin(*prefs_, 166);
  ASSERT_EQ(prefs_->GetInt(Const::KEY_QUIZ_COMPLETE), 1);
  // The list's own round paid for, of the word Play continues with.
  prefs_->SetInt(Const::KEY_COIN_AMOUNT, 100);
  review::SetToday(DAY + 1);
  Open(std::nullopt, 100);
  Press("BtnRemoveLetter");
  const SavedRound listRound = R().Saved();
  const int32_t coins = Coins();
  ASSERT_EQ(progress::ReadLearning(*prefs_).due, (std::vector<int32_t>{2, 0, 166}));

  StartReview();
  EXPECT_EQ(Scene()->Index(), 2) << "the most often missed first";
  EXPECT_EQ(TopBand(), "Review 1 / 3");
  EXPECT_EQ(R().CountRemoveLetter(), 0) << "a review round is dealt fresh";
  Press("BtnHintLetter");
  WinFrom(1);
  EXPECT_EQ(Coins(), coins - Const::VALUE_HINT_A_LETTER + Const::VALUE_COIN_REVIEW_ADD);
  EXPECT_EQ(flyText_, "+2");
  EXPECT_EQ(Record(2).hints, 1);

  Press("BtnShareNext");
  EXPECT_EQ(Scene()->Index(), 0);
  EXPECT_EQ(TopBand(), "Review 2 / 3");
  Win();
  EXPECT_EQ(Record(0).stage, 1) << "a clean review moves the word up a stage";
  Press("BtnShareNext");
  EXPECT_EQ(Scene()->Index(), 166);
  Win();
  EXPECT_TRUE(Shown("GameEndShare")) << "the last word reviewed goes on, not to the list's end";
  EXPECT_EQ(Coins(), coins - Const::VALUE_HINT_A_LETTER + 3 * Const::VALUE_COIN_REVIEW_ADD);

  // The list is where it was: index, completion and its saved round.
  EXPECT_EQ(SavedIndex(), 166);
  EXPECT_EQ(prefs_->GetInt(Const::KEY_QUIZ_COMPLETE), 1);
  progress::ReadView view(*prefs_);
  const std::optional<quiz::Round> kept =
      quiz::Round::Restore(view, {166, Answer(), false}, listRound.tiles.size());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Saved().removed, listRound.removed);
  EXPECT_EQ(kept->Saved().tiles, listRound.tiles);

  Press("BtnShareNext");
  world_->Frame();
  EXPECT_EQ(world_->ScreenName(), Const::SCENE_HOME);
  EXPECT_TRUE(progress::ReadLearning(*prefs_).due.empty());
}

TEST_F(ReviewTest, NothingDueOpensNoRound) {
  review::SetToday(DAY);
  progress::SaveWin(*prefs_, 0);
  EXPECT_FALSE(UIGameScene::OpenReview(*world_));
}

}  // namespace
}  // namespace quiztest
