// The round's rules on the model alone, without a World: the deal of every word, placing and
// emptying slots and the row check, each hint's action, and the round saved with a paid hint
// rebuilt from the store (or refused when it does not fit its word).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "engine/Log.h"
#include "game/quiz/Hints.h"
#include "game/quiz/Round.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/services/Services.h"
#include "game/state/Progress.h"
#include "tests/support/MapPrefs.h"

namespace {

// A default deal has twelve tiles, which must be no fewer than the letters of the longest word in
// the table, or the deal of that word would come back undealt.
constexpr size_t TILES = 12;

// Each test gets a new fixture, so its generator starts again from seed 1 and its deals repeat
// from run to run. Tests still look tiles up through IndexAnswers() because the positions are
// shuffled.
class RoundTest : public ::testing::Test {
 protected:
  // The log is shared by the whole process. It is emptied first so that a Contains() check can't
  // be satisfied by a line an earlier test wrote.
  void SetUp() override {
    eng::Log::SetStderr(false);
    eng::Log::Clear();
  }
  void TearDown() override { Services::Cleanup(); }

  // The index must be that of a word in the table, since the pointer from GetAnswer is
  // dereferenced unchecked.
  static quiz::RoundWord WordAt(int32_t index) {
    const DBWord& words = Game::instance()->_DBWord;
    return {index, *words.GetAnswer(index), words.IsHiragana(index)};
  }
  // Every deal draws from the fixture's one generator, so two deals in a test differ unless Seed
  // is called between them.
  quiz::Round Deal(int32_t index, size_t tiles = TILES) {
    return quiz::Round::Deal(WordAt(index), tiles, draw_);
  }
  // Runs the hint's action on `round`; the note, or nullopt when it had nothing to do.
  std::optional<std::string> Use(quiz::HintId id, quiz::Round& round) {
    return quiz::HintById(id).action(round, draw_);
  }
  void Seed(uint32_t seed) { rng_.seed(seed); }

  std::mt19937 rng_{1};
  // The range is half-open: hi itself is never drawn. The standard distribution includes both
  // ends, hence hi - 1; draw_(0, 12) gives 0 to 11. An empty range (lo == hi) must not be asked
  // for.
  quiz::Draw draw_ = [this](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi - 1)(rng_);
  };
};

TEST_F(RoundTest, EveryWordIsDealtByTheLayoutRules) {
  const int32_t words = Game::instance()->_DBWord.Count();
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    for (int32_t index = 0; index < words; ++index) {
      SCOPED_TRACE("word " + std::to_string(index) + " seed " + std::to_string(seed));
      // Each pair of word and seed gets its own generator state, so a failing deal can be repeated
      // alone from the trace: word 5 with seed 2 uses 2 * 7919 + 5 = 15843.
      Seed(seed * 7919u + static_cast<uint32_t>(index));
      const quiz::Round r = Deal(index);
      const std::u16string& answer = r.Answer();
      const size_t l = answer.size();
      // These two are ASSERTs because the loops below index the tiles and letters of a dealt
      // round.
      ASSERT_TRUE(r.Dealt());
      ASSERT_EQ(r.Slots().size(), l);
      EXPECT_EQ(r.FirstEmptySlot(), 0);
      // Sorted, the list must read 0, 1, ... 11, which proves that it names each tile exactly
      // once.
      std::vector<int32_t> sorted = r.IndexAnswers();
      std::sort(sorted.begin(), sorted.end());
      for (size_t k = 0; k < TILES; ++k) ASSERT_EQ(sorted[k], static_cast<int32_t>(k));
      // IndexAnswers is in two parts: entry i below l is the tile carrying letter i of the answer,
      // and the entries from l on are the wrong tiles.
      for (size_t i = 0; i < l; ++i)
        EXPECT_EQ(r.TileLetter(static_cast<size_t>(r.IndexAnswers()[i])), answer[i]);
      for (size_t k = l; k < TILES; ++k) {
        const char16_t wrong = r.TileLetter(static_cast<size_t>(r.IndexAnswers()[k]));
        EXPECT_TRUE(r.IsWrongLetter(wrong)) << "wrong tile " << k;
        EXPECT_EQ(answer.find(wrong), std::u16string::npos);
        // A wrong tile never shows the small tsu of the word's own script, nor the long vowel
        // mark, even when the answer lacks them.
        EXPECT_NE(wrong, r.Hiragana() ? u'っ' : u'ッ');
        EXPECT_NE(wrong, u'ー');
      }
      for (size_t t = 0; t < TILES; ++t) EXPECT_TRUE(r.TileShown(t));
      // The removal list has its full length from the start, one -1 for each wrong tile, and
      // CountRemoveLetter tells how many entries are filled.
      EXPECT_EQ(r.IndexRemoveLetter(), std::vector<int32_t>(TILES - l, -1));
      EXPECT_EQ(r.CountRemoveLetter(), 0);
      EXPECT_EQ(r.Revealed(), 0u);
      EXPECT_FALSE(r.Won());
      // The EXPECTs above don't stop the test, so it ends after the first bad deal instead of
      // repeating the failure for each later word and seed.
      if (HasFailure()) return;
    }
  }
}

TEST_F(RoundTest, AnswerLettersLandOnEveryTileOverManyDeals) {
  std::set<int32_t> places;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    Seed(seed);
    // Follows only the tile of the first letter. With even placement, 200 deals would miss one of
    // the twelve tiles about 3 times in ten million, and the fixed seeds make the outcome
    // repeatable.
    places.insert(Deal(0).IndexAnswers()[0]);
  }
  EXPECT_EQ(places.size(), TILES);
}

TEST_F(RoundTest, TooFewTilesDealNothingAndNothingCanBePlacedOrRemoved) {
  const quiz::Round r = Deal(2, 2);  // "うさぎ" on two tiles
  EXPECT_FALSE(r.Dealt());
  EXPECT_TRUE(eng::Log::Contains("[quiz] 2 letter tiles cannot hold the 3 letters of word 2"));
  // Place and the hints change the round, so they work on a copy of the const one.
  quiz::Round played = r;
  EXPECT_EQ(played.Place(0), -1);
  EXPECT_EQ(played.Check(), quiz::RowCheck::NotFull);
  EXPECT_EQ(Use(quiz::HintId::RemoveLetter, played), std::nullopt);
  // Exactly one tile per letter: dealt, with nothing to remove.
  quiz::Round exact = Deal(0, 2);  // "ぞう"
  EXPECT_TRUE(exact.Dealt());
  EXPECT_TRUE(exact.IndexRemoveLetter().empty());
  EXPECT_EQ(Use(quiz::HintId::RemoveLetter, exact), std::nullopt);
}

TEST_F(RoundTest, TilesFillTheFirstEmptySlotAndTheFullRowIsChecked) {
  quiz::Round r = Deal(2);  // "うさぎ"
  // Positions 0 to 2 are the tiles of the three letters in order, 3 to 11 the wrong ones. The row
  // below goes 3,1,_ then _,1,_ then 4,1,2 (wrong), then _,1,2 and at last 0,1,2 (right).
  const auto tile = [&r](size_t p) { return static_cast<size_t>(r.IndexAnswers()[p]); };
  EXPECT_EQ(r.Place(tile(3)), 0);  // a wrong letter
  EXPECT_EQ(r.Place(tile(3)), -1) << "a placed tile is not among the tiles";
  EXPECT_EQ(r.Place(tile(1)), 1);
  EXPECT_EQ(r.Slots()[0].tile, r.IndexAnswers()[3]);
  r.Empty(0);
  EXPECT_TRUE(r.TileShown(tile(3)));
  EXPECT_EQ(r.Slots()[0].tile, -1);
  EXPECT_EQ(r.FirstEmptySlot(), 0) << "the emptied slot is filled next, not slot 2";
  r.Empty(0);  // already empty
  EXPECT_EQ(r.Place(tile(4)), 0);
  EXPECT_EQ(r.Place(tile(2)), 2);
  EXPECT_EQ(r.Check(), quiz::RowCheck::Wrong);
  EXPECT_EQ(r.Place(tile(5)), -1) << "a full row takes no tile";
  EXPECT_TRUE(r.TileShown(tile(5)));
  r.Empty(0);
  EXPECT_EQ(r.Check(), quiz::RowCheck::NotFull);
  r.Place(tile(0));
  EXPECT_EQ(r.Check(), quiz::RowCheck::Right);

  // A repeated letter may go into either of its places.
  quiz::Round twice = Deal(34);  // "いのしし"
  ASSERT_EQ(twice.Answer(), u"いのしし");
  // Letters 2 and 3 are the same, so their tiles go in swapped. The row is still right because
  // Check compares letters, not which tile carries them.
  for (size_t p : {0u, 1u, 3u, 2u}) twice.Place(static_cast<size_t>(twice.IndexAnswers()[p]));
  EXPECT_EQ(twice.Check(), quiz::RowCheck::Right);
}

TEST_F(RoundTest, RemovalTakesEveryWrongTileOnceAndEmptiesTheSlotOfAPlacedOne) {
  quiz::Round r = Deal(2);  // "うさぎ": 9 wrong tiles
  // Position 5 is a wrong tile, placed in slot 0 so that one of the nine removals has to clear a
  // slot as well.
  const int32_t placed = r.IndexAnswers()[5];
  r.Place(static_cast<size_t>(placed));
  r.Place(static_cast<size_t>(r.IndexAnswers()[1]));
  const std::set<int32_t> wrong(r.IndexAnswers().begin() + 3, r.IndexAnswers().end());
  std::set<int32_t> removed;
  for (int32_t k = 0; k < 9; ++k) {
    const std::optional<std::string> note = Use(quiz::HintId::RemoveLetter, r);
    ASSERT_TRUE(note);
    // Removal k is written to entry k of the list, so the newest removal is found there and must
    // match the tile named in the note.
    const int32_t t = r.IndexRemoveLetter()[static_cast<size_t>(k)];
    EXPECT_EQ(*note, "guessAnswerIndex " + std::to_string(t));
    EXPECT_TRUE(wrong.count(t)) << "tile " << t << " carries an answer letter";
    EXPECT_TRUE(removed.insert(t).second) << "tile " << t << " removed twice";
    EXPECT_FALSE(r.TileShown(static_cast<size_t>(t)));
  }
  EXPECT_EQ(Use(quiz::HintId::RemoveLetter, r), std::nullopt) << "every wrong tile is gone";
  EXPECT_EQ(r.Slots()[0].letter, u'\0') << "the removed letter left its slot";
  EXPECT_EQ(r.Slots()[1].letter, r.Answer()[1]) << "the other slot keeps its letter";
  r.Empty(0);
  EXPECT_FALSE(r.TileShown(static_cast<size_t>(placed))) << "a removed letter never comes back";
  for (size_t p : {0u, 2u}) EXPECT_TRUE(r.TileShown(static_cast<size_t>(r.IndexAnswers()[p])));
}

TEST_F(RoundTest, RevealFillsTheFirstEmptySlotWithItsTileAndSolveFillsTheRow) {
  quiz::Round r = Deal(2);                            // "うさぎ"
  r.Place(static_cast<size_t>(r.IndexAnswers()[2]));  // letter 2's tile into slot 0
  ASSERT_TRUE(Use(quiz::HintId::RevealLetter, r));
  EXPECT_EQ(r.Slots()[1].letter, r.Answer()[1]);
  EXPECT_EQ(r.Slots()[1].tile, r.IndexAnswers()[1]);
  EXPECT_TRUE(r.Slots()[1].given);
  EXPECT_FALSE(r.TileShown(static_cast<size_t>(r.IndexAnswers()[1])));
  // Bit i of the mask stands for slot i, so revealing slot 1 alone gives binary 10. Placing a tile
  // by hand sets no bit.
  EXPECT_EQ(r.Revealed(), 1u << 1);
  // Slot 2's reveal takes the tile already sitting in slot 0: both slots link it.
  ASSERT_TRUE(Use(quiz::HintId::RevealLetter, r));
  EXPECT_EQ(r.Slots()[2].tile, r.Slots()[0].tile);
  // The row now holds letters 2, 1 and 2 of the answer: full, but wrong in slot 0.
  EXPECT_EQ(r.Check(), quiz::RowCheck::Wrong);
  EXPECT_EQ(Use(quiz::HintId::RevealLetter, r), std::nullopt) << "a full row has nothing to fill";
  // The tile linked by both slots returns to the tiles as soon as slot 0 is emptied, although slot
  // 2 still holds its letter.
  r.Empty(0);
  EXPECT_TRUE(r.TileShown(static_cast<size_t>(r.IndexAnswers()[2])));
  EXPECT_EQ(r.Slots()[2].letter, r.Answer()[2]) << "the other slot keeps the letter";
  EXPECT_FALSE(r.Slots()[0].given);

  quiz::Round solved = Deal(10);  // "ライオン"
  const int32_t wrongTile = solved.IndexAnswers()[4];
  solved.Place(static_cast<size_t>(wrongTile));
  // Solving writes the right letter over the wrong one in slot 0 without changing that slot's
  // tile, so a slot's letter and its tile's letter can differ afterwards.
  ASSERT_TRUE(Use(quiz::HintId::SolveQuiz, solved));
  EXPECT_EQ(solved.Check(), quiz::RowCheck::Right);
  EXPECT_EQ(solved.Slots()[0].tile, wrongTile) << "the slots keep their links";
  solved.MarkWon();
  EXPECT_TRUE(solved.Won());
}

TEST_F(RoundTest, APaidRoundIsRebuiltFromTheStoreAsItWasPaidFor) {
  MapPrefs prefs;
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 100);
  quiz::Round r = Deal(26);                           // "はりねずみ"
  r.Place(static_cast<size_t>(r.IndexAnswers()[0]));  // by hand: not kept
  ASSERT_TRUE(Use(quiz::HintId::RemoveLetter, r));
  ASSERT_TRUE(Use(quiz::HintId::RemoveLetter, r));
  ASSERT_TRUE(Use(quiz::HintId::RevealLetter, r));  // slot 1
  // Running a hint's action takes no coins; PayHint does. It is called once here, after all three
  // hints, so a single price of 15 leaves 85 of the 100 coins while the stored round carries all
  // three.
  const progress::HintResult paid =
      progress::PayHint(prefs, quiz::HintById(quiz::HintId::RevealLetter).price, r.Saved());
  ASSERT_EQ(paid.outcome, progress::HintOutcome::Paid);
  EXPECT_EQ(prefs.GetInt(Const::KEY_COIN_AMOUNT), 85);

  progress::ReadView view(prefs);
  const std::optional<quiz::Round> back = quiz::Round::Restore(view, WordAt(26), TILES);
  ASSERT_TRUE(back);
  EXPECT_TRUE(
      eng::Log::Contains("[progress] word 26: the round paid for is built as it was saved"));
  EXPECT_EQ(back->IndexAnswers(), r.IndexAnswers());
  for (size_t t = 0; t < TILES; ++t) {
    EXPECT_EQ(back->TileLetter(t), r.TileLetter(t)) << "tile " << t;
    // A tile stays hidden if it was removed or fills the revealed slot. Unused entries are -1 and
    // match no tile. The tile placed by hand is hidden in r but shown in the rebuilt round.
    const bool gone = std::count(r.IndexRemoveLetter().begin(), r.IndexRemoveLetter().end(),
                                 static_cast<int32_t>(t)) > 0 ||
                      static_cast<int32_t>(t) == r.IndexAnswers()[1];
    EXPECT_EQ(back->TileShown(t), !gone) << "tile " << t;
  }
  EXPECT_EQ(back->CountRemoveLetter(), 2);
  EXPECT_EQ(back->Revealed(), 1u << 1);
  // PaidHint was never called on r, so this count comes from the saved removals and reveals: 2 +
  // 1.
  EXPECT_EQ(back->Play().hints, 3) << "each removed tile and revealed slot was a hint paid";
  EXPECT_EQ(back->Slots()[0].letter, u'\0');
  EXPECT_EQ(back->Slots()[1].letter, r.Answer()[1]);
  EXPECT_TRUE(back->Slots()[1].given);
  EXPECT_EQ(back->Saved().removed, r.Saved().removed);
}

TEST_F(RoundTest, ASavedRoundThatDoesNotFitItsWordIsRefusedWithOneLogLine) {
  MapPrefs prefs;
  quiz::Round r = Deal(2);  // "うさぎ"
  ASSERT_TRUE(Use(quiz::HintId::RemoveLetter, r));
  // Writes the saved round directly, without paying, since only its fit to a word matters here.
  prefs.Transact([&r](eng::IPrefsTxn& txn) { r.Saved().Write(txn); });
  quiz::RoundWord otherAnswer = WordAt(2);
  // Same index and same length, with only the last letter changed, so comparing the index or the
  // letter count would not be enough to refuse it.
  otherAnswer.answer = u"うさこ";
  const struct {
    const char* name;
    quiz::RoundWord word;
    size_t tiles;
  } cases[] = {
      {"another word", WordAt(3), TILES},
      {"another answer", otherAnswer, TILES},
      {"fewer tiles", WordAt(2), TILES - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case so that the count below covers this one refusal.
    eng::Log::Clear();
    progress::ReadView view(prefs);
    EXPECT_EQ(quiz::Round::Restore(view, c.word, c.tiles), std::nullopt);
    size_t lines = 0;
    for (const eng::LogLine& line : eng::Log::Lines())
      if (line.text.find("the saved round is ignored") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1u);
  }
  // The store still holds a usable round after three refusals, so a refusal doesn't delete or
  // alter it.
  progress::ReadView view(prefs);
  EXPECT_TRUE(quiz::Round::Restore(view, WordAt(2), TILES)) << "it fits its own word";
}

}  // namespace

namespace {

// What the round tells its word's record: each paid hint, and each wrong row once, however often
// the same row is checked; emptying a slot lets the next full wrong row count again.
TEST_F(RoundTest, ItCountsItsPaidHintsAndEachWrongRowOnce) {
  quiz::Round r = Deal(0);  // ぞう
  // The answer has two letters, so the wrong tiles start at position 2 of IndexAnswers.
  const auto wrong = [&r](size_t k) { return static_cast<size_t>(r.IndexAnswers()[2 + k]); };
  // CheckRow gives the same verdicts as Check but also counts wrong rows; a row that isn't full
  // adds nothing.
  EXPECT_EQ(r.CheckRow(), quiz::RowCheck::NotFull);
  r.Place(wrong(0));
  r.Place(wrong(1));
  EXPECT_EQ(r.CheckRow(), quiz::RowCheck::Wrong);
  EXPECT_EQ(r.CheckRow(), quiz::RowCheck::Wrong);
  EXPECT_EQ(r.Play().wrongRows, 1) << "the same wrong row checked again";
  r.Empty(1);
  r.Place(wrong(2));
  EXPECT_EQ(r.CheckRow(), quiz::RowCheck::Wrong);
  EXPECT_EQ(r.Play().wrongRows, 2);
  // A hint that empties a wrong letter's slot also lets the next wrong row count.
  r.RemoveLetter(static_cast<int32_t>(wrong(2)));
  // The removal cleared slot 1, where wrong(2) sat, so this tile lands there and fills the row
  // again.
  r.Place(wrong(3));
  EXPECT_EQ(r.CheckRow(), quiz::RowCheck::Wrong);
  EXPECT_EQ(r.Play().wrongRows, 3);
  EXPECT_EQ(r.Play().hints, 0) << "a hint counts once its price is taken";
  r.PaidHint();
  r.PaidHint();
  EXPECT_EQ(r.Play().hints, 2);
  EXPECT_TRUE(r.Play().Missed());
}

}  // namespace
