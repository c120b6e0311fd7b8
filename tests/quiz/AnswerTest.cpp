// Letter entry and the answer check: tiles into slots and back, the round's states, the
// wrong-row flash and its timing, repeated letters, and the win with its panel variants.
#include "tests/quiz/QuizFixture.h"

namespace quiztest {
namespace {

const eng::Color RED = eng::Color::Rgb255(255, 0, 0);
const eng::Color GREY = eng::Color::Rgb255(50, 50, 50);

eng::Color SlotColour(QuizTest& t, int32_t i) { return UIGameScene::LabelOf(t.Slot(i))->color; }

TEST_F(QuizTest, TilesFillTheFirstEmptySlotAndSlotsGiveThemBack) {
  Open(2);  // "うさぎ"
  const size_t clicks = Clicks();
  eng::Object* wrong = WrongTile(0);
  Press(wrong);
  EXPECT_FALSE(wrong->ShownSelf());
  EXPECT_EQ(Text(Slot(0)), Text(wrong));
  EXPECT_EQ(Link(0), wrong->SiblingIndex());
  Press(AnswerTile(1));
  EXPECT_EQ(Text(Slot(1)), Letter(1));
  EXPECT_EQ(Link(1), R().IndexAnswers()[1]);

  // Emptying slot 0 gives the tile back; the next tile fills slot 0, not slot 2.
  Press(Slot(0));
  EXPECT_EQ(Text(Slot(0)), "");
  EXPECT_EQ(Link(0), -1);
  EXPECT_TRUE(wrong->ShownSelf());
  Press(Slot(0));  // already empty: only the click
  EXPECT_EQ(Link(0), -1);
  EXPECT_TRUE(wrong->ShownSelf());
  Press(AnswerTile(0));
  EXPECT_EQ(Text(Slot(0)), Letter(0));
  EXPECT_EQ(Text(Slot(2)), "");
  EXPECT_FALSE(Scene()->GameEndFlag());
  EXPECT_EQ(Clicks(), clicks + 5);
  EXPECT_EQ(Coins(), 100);
}

TEST_F(QuizTest, AWrongRowFlashesRedThenDarkGreyAndCanBeMendedIntoAWin) {
  Open(0);  // "ぞう"
  Press(AnswerTile(0));
  Press(WrongTile(0));
  // Full and wrong: red at once, no applause, no coins, letters stay.
  EXPECT_EQ(SlotColour(*this, 0), RED);
  EXPECT_EQ(SlotColour(*this, 1), RED);
  EXPECT_EQ(Applause(), 0u);
  EXPECT_EQ(Coins(), 100);
  EXPECT_FALSE(Scene()->GameEndFlag());
  // A tile press on the full row only clicks.
  const size_t clicks = Clicks();
  eng::Object* spare = WrongTile(1);
  Press(spare);
  EXPECT_TRUE(spare->ShownSelf());
  EXPECT_EQ(Clicks(), clicks + 1);
  // Emptying a slot mid-flash: the empty slot turns dark grey with the others.
  Press(Slot(1));
  RunSeconds(0.40f);
  EXPECT_EQ(SlotColour(*this, 0), RED);
  RunSeconds(0.15f);
  EXPECT_EQ(SlotColour(*this, 0), GREY);
  EXPECT_EQ(SlotColour(*this, 1), GREY);
  EXPECT_EQ(world_->RunningSequences(Scene()), 0u);

  Press(AnswerTile(1));
  EXPECT_TRUE(Scene()->GameEndFlag());
  EXPECT_EQ(Applause(), 1u);
  EXPECT_EQ(Coins(), 105);
}

TEST_F(QuizTest, TwoQuickWrongRowsFlashIndependently) {
  Open(0);
  Press(WrongTile(0));
  Press(WrongTile(1));
  const float first = world_->Time();
  RunSeconds(0.2f);
  // Mend one letter and make the row wrong again: a second flash starts beside the first.
  Press(Slot(1));
  Press(WrongTile(2));
  const float second = world_->Time();
  EXPECT_EQ(world_->RunningSequences(Scene()), 2u);
  EXPECT_EQ(SlotColour(*this, 1), RED);
  // The first flash ends on its own clock: grey 0.5 s after the first row, though the second is
  // still running; the second then sets grey again.
  RunSeconds(first + 0.52f - world_->Time());
  EXPECT_EQ(SlotColour(*this, 0), GREY);
  EXPECT_EQ(SlotColour(*this, 1), GREY);
  EXPECT_EQ(world_->RunningSequences(Scene()), 1u);
  UIGameScene::LabelOf(Slot(0))->color = eng::Color{0, 0, 1, 1};
  RunSeconds(second + 0.52f - world_->Time());
  EXPECT_EQ(SlotColour(*this, 0), GREY);
  EXPECT_EQ(world_->RunningSequences(Scene()), 0u);
}

TEST_F(QuizTest, RepeatedLettersMayGoIntoEitherPlace) {
  Open(34);  // "いのしし"
  ASSERT_EQ(Answer(), u"いのしし");
  Press(AnswerTile(0));
  Press(AnswerTile(1));
  Press(AnswerTile(3));
  Press(AnswerTile(2));
  EXPECT_TRUE(Scene()->GameEndFlag());
}

TEST_F(QuizTest, AWinClicksThenApplaudsHidesTheTilesAndSavesTheNextIndex) {
  placement_->ready = true;
  Open(0);
  const size_t before = backend_->Plays().size();
  Spell();
  const auto& plays = backend_->Plays();
  ASSERT_EQ(plays.size(), before + 3);
  EXPECT_EQ(plays[before + 1].path, CLICK);
  EXPECT_EQ(plays[before + 2].path, APPLAUSE);
  EXPECT_TRUE(Scene()->GameEndFlag());
  EXPECT_FALSE(Any("GuessAnswer")->ShownSelf());
  // Everything the win does is done at once; only the panel waits while the row is held.
  EXPECT_TRUE(Scene()->Holding());
  EXPECT_FALSE(Any("GameEnd")->ShownSelf());
  EXPECT_TRUE(Any("GameEndWatchVideo")->ShownSelf()) << "the variant is chosen at the win";
  EXPECT_EQ(SavedIndex(), 1);
  EXPECT_EQ(Scene()->Index(), 0) << "the round in memory keeps its word until the next round";
  EXPECT_EQ(Coins(), 105);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X105");
  EXPECT_TRUE(Any("BtnWatchVideo")->GetComponent<eng::Button>()->interactable);
  EXPECT_EQ(LabelNamed("TxtWordKana")->text, "ぞう") << "the word card is filled at the win";
  // The held row shows the solved letters in their solved look, then the panel appears.
  for (int32_t i = 0; i < Length(); ++i) {
    EXPECT_EQ(Text(Slot(i)), Letter(i));
    EXPECT_NE(UIGameScene::LabelOf(Slot(i))->color, eng::Color::Rgb255(50, 50, 50)) << i;
  }
  RunSeconds(UIGameScene::SOLVED_HOLD_SECONDS - 0.1f);
  EXPECT_FALSE(Any("GameEnd")->ShownSelf()) << "still held";
  RunSeconds(0.15f);
  EXPECT_TRUE(Any("GameEnd")->ShownSelf());
  EXPECT_FALSE(Scene()->Holding());
  EXPECT_EQ(Coins(), 105) << "the hold pays nothing more";

  // A slot press after the win empties the slot; nothing else moves and no second win happens.
  Slot(0)->GetComponent<eng::Button>()->Press();
  world_->Frame();
  EXPECT_EQ(Text(Slot(0)), "");
  EXPECT_TRUE(AnswerTile(0)->ShownSelf());
  EXPECT_TRUE(Any("GameEnd")->ShownSelf());
  EXPECT_TRUE(Scene()->GameEndFlag());
  EXPECT_EQ(Coins(), 105);
  EXPECT_EQ(SavedIndex(), 1);
  EXPECT_EQ(Applause(), 1u);
}

struct VariantCase {
  const char* name;
  int32_t index;
  bool ready;
  bool watched;
  bool shared;
  // Expected: which variant shows, and the panel's coin text.
  const char* variant;
  bool shareTitle;
  const char* coinText;
  int32_t savedAfter;
};
void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

class PanelVariants : public QuizTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(PanelVariants, AWinShowsTheVariantThatFits) {
  const VariantCase& c = GetParam();
  placement_->ready = c.ready;
  if (c.watched) prefs_->SetInt(Const::KEY_ALREADY_WATCH_VIDEO, 1);
  if (c.shared) prefs_->SetInt(Const::KEY_ALREADY_SHARE, 1);
  Open(c.index, 40);
  Win();
  ASSERT_TRUE(Scene()->GameEndFlag());
  for (const char* variant :
       {"GameEndWatchVideo", "GameEndShare", "GameEndRateUs", "GameEndComplete"})
    EXPECT_EQ(Shown(variant), std::string(variant) == c.variant) << variant;
  if (std::string(c.variant) == "GameEndShare") {
    EXPECT_EQ(Shown("GOShareTitle"), c.shareTitle);
    EXPECT_EQ(Shown("GOShareCoins"), c.shareTitle);
  }
  if (std::string(c.variant) == "GameEndWatchVideo") {
    EXPECT_EQ(LabelNamed("TxtWatchVideoCoins")->text, c.coinText);
  }
  if (std::string(c.variant) == "GameEndShare" && c.shareTitle) {
    EXPECT_EQ(LabelNamed("TxtShareCoins")->text, c.coinText);
  }
  EXPECT_EQ(SavedIndex(), c.savedAfter);
  EXPECT_EQ(Coins(), 45);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X45");
}

INSTANTIATE_TEST_SUITE_P(
    Wins, PanelVariants,
    ::testing::Values(
        VariantCase{"ReadyFirstVideo", 0, true, false, false, "GameEndWatchVideo", false, "X 50",
                    1},
        VariantCase{"ReadyLaterVideo", 7, true, true, true, "GameEndWatchVideo", false, "X 5", 8},
        VariantCase{"NotReadyNotShared", 0, false, false, false, "GameEndShare", true, "X 50", 1},
        VariantCase{"NotReadyShared", 12, false, false, true, "GameEndShare", false, "", 13},
        VariantCase{"LastWordReady", 166, true, false, false, "GameEndComplete", false, "", 166},
        VariantCase{"LastWordNotReady", 166, false, true, true, "GameEndComplete", false, "", 166}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuizTest, ASpelledRowWinsAndIsSavedOnANegativeBalance) {
  Open(0, -3);  // a damaged store
  Win();
  EXPECT_EQ(SavedIndex(), 1);
  EXPECT_EQ(Coins(), 2);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X2");
}

}  // namespace
}  // namespace quiztest
