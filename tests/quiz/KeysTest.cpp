// Keyboard play on the quiz screen, through the World's key and text events only (no pointer):
// words played start to finish by typed romaji and by an input method's kana, Backspace, the
// focus ring with the arrow keys and Space, Enter on the end panel, and typing that matches no
// tile.
#include <cctype>
#include <cmath>

#include "engine/Input.h"
#include "tests/quiz/QuizFixture.h"

namespace quiztest {
namespace {

class KeysTest : public QuizTest {
 public:
  // Queues the keys of `typed` (letters, '-', '\'') and runs one frame: their order must hold.
  void Type(const std::string& typed) {
    for (char c : typed) {
      if (c == '-')
        world_->KeyDown(eng::Key::Minus);
      else if (c == '\'')
        world_->KeyDown(eng::Key::Apostrophe);
      else
        world_->KeyDown(eng::LetterKey(static_cast<char>(std::toupper(c))));
    }
    world_->Frame();
  }
  void Key(eng::Key key) {
    world_->KeyDown(key);
    world_->Frame();
  }
  std::string Row() {
    std::string out;
    for (int32_t i = 0; i < Length(); ++i) out += Text(Slot(i));
    return out;
  }
  bool Ring(int32_t t) { return Tile(t)->FindChild("Focus")->ShownSelf(); }
  void Hold() { RunSeconds(UIGameScene::SOLVED_HOLD_SECONDS + 0.05f); }
};

TEST_F(KeysTest, WordsArePlayedByTypingAloneAndEnterGoesOn) {
  const struct {
    int32_t index;
    const char* typed;
  } words[] = {{0, "zou"}, {61, "penginn"}, {150, "supageti"}, {166, "purinn"}};
  for (const auto& w : words) {
    Open(w.index, 100);
    Type(w.typed);
    EXPECT_EQ(Row(), eng::ToUtf8(Answer())) << w.typed;
    EXPECT_TRUE(R().Won()) << w.typed;
    Hold();
    EXPECT_TRUE(Shown("GameEnd"));
  }
  EXPECT_EQ(Coins(), 100 + Const::VALUE_COIN_WIN_ADD) << "each round was won";
  // Enter presses the panel's Next: the next word, as the button would.
  Open(0, 100);
  Type("zou");
  Hold();
  Key(eng::Key::Return);
  EXPECT_EQ(Scene()->Index(), 1);
  EXPECT_FALSE(Shown("GameEnd"));
}

TEST_F(KeysTest, AnInputMethodsKanaPlaceTheirTiles) {
  Open(61, 100);              // ペンギン
  world_->TextInput("ぺん");  // hiragana from the input method: the katakana tiles
  world_->TextInput("ギン");
  world_->Frame();
  EXPECT_TRUE(R().Won());
  EXPECT_EQ(Row(), "ペンギン");
}

TEST_F(KeysTest, BackspaceReturnsTheLastTileAndAMismatchShakesAndPlacesNothing) {
  Open(0, 100);  // ぞう
  Type("zo");
  EXPECT_EQ(Row(), "ぞ");
  Type("k");  // pending: Backspace drops it first
  Key(eng::Key::Backspace);
  Key(eng::Key::Backspace);
  EXPECT_EQ(Row(), "");
  EXPECT_TRUE(AnswerTile(0)->ShownSelf());

  const float rest = Blocks()->localPosition.x;
  Type("q");
  world_->Frame();
  EXPECT_NE(Blocks()->localPosition.x, rest) << "the row shakes";
  EXPECT_EQ(Row(), "");
  RunSeconds(0.5f);
  EXPECT_FLOAT_EQ(Blocks()->localPosition.x, rest);
}

TEST_F(KeysTest, TheArrowsMoveAFocusRingThatSpaceAndEnterPlace) {
  Open(0, 100);
  for (int32_t t = 0; t < 12; ++t) EXPECT_FALSE(Ring(t)) << "no ring before a key is used";
  Key(eng::Key::Right);
  EXPECT_EQ(Scene()->FocusedTile(), 0);
  EXPECT_TRUE(Ring(0));
  Key(eng::Key::Right);
  Key(eng::Key::Down);
  EXPECT_EQ(Scene()->FocusedTile(), 7);
  Key(eng::Key::Up);
  Key(eng::Key::Left);
  EXPECT_EQ(Scene()->FocusedTile(), 0);
  EXPECT_TRUE(Ring(0));
  EXPECT_FALSE(Ring(7));
  const std::string letter = Text(Tile(0));
  Key(eng::Key::Space);
  EXPECT_EQ(Row(), letter);
  EXPECT_FALSE(Tile(0)->ShownSelf());
  EXPECT_EQ(Scene()->FocusedTile(), 1) << "the ring goes on to the next tile";
  Key(eng::Key::Left);
  EXPECT_EQ(Scene()->FocusedTile(), 11) << "the gap is stepped over";
  Key(eng::Key::Backspace);
  // Spell the rest with the ring: move onto each answer tile and press Enter.
  for (int32_t i = 0; i < Length(); ++i) {
    const int32_t target = R().IndexAnswers()[static_cast<size_t>(i)];
    for (int32_t k = 0; k < 12 && Scene()->FocusedTile() != target; ++k) Key(eng::Key::Right);
    ASSERT_EQ(Scene()->FocusedTile(), target);
    Key(eng::Key::Return);
  }
  EXPECT_TRUE(R().Won());
}

}  // namespace
}  // namespace quiztest
