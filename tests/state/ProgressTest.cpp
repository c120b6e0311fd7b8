// What each action's transaction leaves in the store when another window has written in between:
// the win keeps the larger index and best and adds to the stored balance, the solve pays within
// the win, the list's restart and the win delete the saved round as they should, and a store
// that cannot run a transaction still lets the action play on from what it reads.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/state/Progress.h"
#include "game/state/SavedRound.h"
#include "tests/support/MapPrefs.h"

namespace {

constexpr int32_t LAST = 166;

struct WinCase {
  const char* name;
  std::optional<int32_t> storedIndex;
  int32_t storedBest;
  int32_t coins;
  int32_t won;
  int32_t price;
  // Expected afterwards.
  bool refused;
  int32_t index;
  int32_t best;
  int32_t coinsAfter;
  bool complete;
};
void PrintTo(const WinCase& c, std::ostream* os) { *os << c.name; }

class SaveWinCases : public ::testing::TestWithParam<WinCase> {
 protected:
  void TearDown() override { Services::Cleanup(); }
};

TEST_P(SaveWinCases, TheWinMergesWithWhatIsStored) {
  const WinCase& c = GetParam();
  MapPrefs prefs;
  if (c.storedIndex) prefs.SetInt(Const::KEY_QUIZ_INDEX, *c.storedIndex);
  prefs.SetInt(Const::KEY_QUIZ_BEST, c.storedBest);
  prefs.SetInt(Const::KEY_COIN_AMOUNT, c.coins);
  const auto before = prefs.All();

  const progress::WinResult win = progress::SaveWin(prefs, c.won, c.price);
  EXPECT_EQ(win.refused, c.refused);
  if (c.refused) {
    EXPECT_EQ(prefs.All(), before) << "a refused solve writes nothing";
    EXPECT_EQ(win.coins, c.coins);
    return;
  }
  EXPECT_EQ(prefs.GetInt(Const::KEY_QUIZ_INDEX), c.index);
  EXPECT_EQ(prefs.GetInt(Const::KEY_QUIZ_BEST), c.best);
  EXPECT_EQ(win.best, c.best);
  EXPECT_EQ(prefs.GetInt(Const::KEY_COIN_AMOUNT), c.coinsAfter);
  EXPECT_EQ(win.coins, c.coinsAfter);
  EXPECT_EQ(prefs.GetInt(Const::KEY_QUIZ_COMPLETE) != 0, c.complete);
}

constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
INSTANTIATE_TEST_SUITE_P(
    Stored, SaveWinCases,
    ::testing::Values(
        WinCase{"NextWord", 3, 3, 100, 3, 0, false, 4, 4, 105, false},
        WinCase{"FirstWinOfAnEmptyStore", std::nullopt, 0, 0, 0, 0, false, 1, 1, 5, false},
        // Another window has gone on to word 10: its place and best stay.
        WinCase{"AnotherWindowIsAhead", 10, 10, 150, 3, 0, false, 10, 10, 155, false},
        // Another window started the list again; the best is never lowered.
        WinCase{"AnotherWindowRestarted", 0, 167, 100, 20, 0, false, 21, 167, 105, false},
        WinCase{"LastWord", LAST, 166, 100, LAST, 0, false, LAST, 167, 105, true},
        WinCase{"BadStoredIndexReadsAsNothing", 500, 0, 100, 3, 0, false, 4, 4, 105, false},
        WinCase{"SolveTakesItsPriceInTheWin", 3, 3, 30, 3, 30, false, 4, 4, 5, false},
        WinCase{"SolveRefusedBelowItsPrice", 3, 3, 29, 3, 30, true, 3, 3, 29, false},
        // A damaged, negative balance: a spelled row still wins and pays, a solve is refused.
        WinCase{"SpelledRowWinsOnANegativeBalance", 3, 3, -3, 3, 0, false, 4, 4, 2, false},
        WinCase{"SolveRefusedOnANegativeBalance", 3, 3, -3, 3, 30, true, 3, 3, -3, false},
        WinCase{"BalanceStopsAtTheTop", 3, 3, MAX - 2, 3, 0, false, 4, 4, MAX, false}),
    [](const auto& info) { return std::string(info.param.name); });

SavedRound RoundOf(int32_t word) {
  SavedRound round;
  round.word = word;
  round.tiles = {0, 1, 2};
  round.letters = u"ぞうか";
  round.removed = 1u << 2;
  return round;
}

void Save(eng::IPrefs& prefs, const SavedRound& round) {
  prefs.Transact([&](eng::IPrefsTxn& txn) { round.Write(txn); });
}

TEST(ProgressTest, TheWinDeletesTheSavedRoundUnlessItIsAnotherWindowsNextWord) {
  const struct {
    const char* name;
    int32_t savedWord, storedIndex, won;
    bool kept;
  } cases[] = {
      {"the won word's", 3, 3, 3, false},
      // Another window, ahead on word 4, paid a hint there: this window plays word 4 next.
      {"the next word's", 4, 4, 3, true},
      {"a word left behind", 1, 3, 3, false},
      {"the last word's", LAST, LAST, LAST, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapPrefs prefs;
    prefs.SetInt(Const::KEY_QUIZ_INDEX, c.storedIndex);
    Save(prefs, RoundOf(c.savedWord));
    progress::SaveWin(prefs, c.won);
    EXPECT_EQ(prefs.HasKey(SavedRound::KEY_WORD), c.kept);
    EXPECT_EQ(prefs.HasKey(SavedRound::TileKey(0)), c.kept);
    EXPECT_EQ(prefs.HasKey(SavedRound::KEY_REMOVED), c.kept);
  }
  Services::Cleanup();
}

TEST(ProgressTest, RestartingTheListDeletesTheSavedRound) {
  MapPrefs prefs;
  prefs.SetInt(Const::KEY_QUIZ_INDEX, LAST);
  Save(prefs, RoundOf(LAST));
  EXPECT_FALSE(progress::RestartListIfComplete(prefs)) << "the last word is not won yet";
  EXPECT_TRUE(prefs.HasKey(SavedRound::KEY_WORD));

  prefs.SetInt(Const::KEY_QUIZ_COMPLETE, 1);
  EXPECT_TRUE(progress::RestartListIfComplete(prefs));
  EXPECT_EQ(prefs.GetInt(Const::KEY_QUIZ_INDEX), 0);
  EXPECT_FALSE(prefs.HasKey(Const::KEY_QUIZ_COMPLETE));
  for (const auto& [key, value] : prefs.All())
    EXPECT_NE(key.rfind("KEY_ROUND_", 0), 0u) << key << " is left after the restart";
  Services::Cleanup();
}

TEST(ProgressTest, RewardsPayOnlyWhileTheirFlagIsStillUnset) {
  MapPrefs prefs;
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 100);
  prefs.SetInt(Const::KEY_QUIZ_INDEX, 5);
  progress::Payment share = progress::PayShareReward(prefs);
  EXPECT_TRUE(share.paid);
  EXPECT_EQ(share.coins, 150);
  // Another window takes the rate reward first.
  prefs.SetInt(Const::KEY_ALREADY_RATE_US, 1);
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 200);
  const progress::Payment rate = progress::PayRateReward(prefs);
  EXPECT_FALSE(rate.paid);
  EXPECT_EQ(rate.coins, 200) << "the stored balance, for the label";
  share = progress::PayShareReward(prefs);
  EXPECT_FALSE(share.paid);
  EXPECT_EQ(prefs.GetInt(Const::KEY_COIN_AMOUNT), 200);

  EXPECT_EQ(progress::PayVideoReward(prefs).coins, 250);
  EXPECT_EQ(prefs.GetInt(Const::KEY_ALREADY_WATCH_VIDEO), 1);
  EXPECT_EQ(progress::PayVideoReward(prefs).coins, 255);
}

TEST(ProgressTest, TheStarterCoinsAreGrantedOnlyToAStoreWithoutABalance) {
  MapPrefs prefs;
  progress::GrantStarterCoins(prefs);
  EXPECT_EQ(prefs.GetInt(Const::KEY_COIN_AMOUNT), Const::VALUE_COIN_STARTER_KIT);
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 0);
  progress::GrantStarterCoins(prefs);
  EXPECT_EQ(prefs.GetInt(Const::KEY_COIN_AMOUNT), 0) << "a stored 0 stays 0";
}

// A store that cannot start a transaction at all (its file could not be opened).
class NoTransactions : public MapPrefs {
 public:
  bool Transact(const std::function<void(eng::IPrefsTxn&)>&) override { return false; }
};

TEST(ProgressTest, AStoreThatRunsNoTransactionStillDecidesFromWhatItReads) {
  NoTransactions prefs;
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 7);
  SavedRound round = RoundOf(0);
  round.removed = 1;
  const progress::HintResult paid = progress::PayHint(prefs, 5, round);
  EXPECT_EQ(paid.outcome, progress::HintOutcome::Paid);
  EXPECT_EQ(paid.coins, 2) << "the game plays on with the balance it shows";
  EXPECT_EQ(prefs.GetInt(Const::KEY_COIN_AMOUNT), 7) << "and nothing reaches the store";
  EXPECT_FALSE(prefs.HasKey(SavedRound::KEY_WORD));
  EXPECT_EQ(progress::PayHint(prefs, 15, round).outcome, progress::HintOutcome::Refused);
  Services::Cleanup();
}

// A store that cannot commit now keeps each change and runs it again later, as the desktop's
// does under another program's lock: by then the call that made the change has returned, so a
// change that reached that call's locals would write into freed memory (the sanitizer build
// catches it) and decide nothing.
class HoldingPrefs : public MapPrefs {
 public:
  bool Transact(const std::function<void(eng::IPrefsTxn&)>& change) override {
    MapPrefs::Transact(change);  // what this process reads at once
    _Held.push_back(change);
    return false;
  }
  // The lock went: the held changes are committed against the store as another window left it.
  void Release(const std::map<std::string, int32_t>& storedMeanwhile) {
    DeleteAll();
    for (const auto& [key, value] : storedMeanwhile) SetInt(key, value);
    for (const auto& change : _Held) MapPrefs::Transact(change);
    _Held.clear();
  }

 private:
  std::vector<std::function<void(eng::IPrefsTxn&)>> _Held;
};

TEST(ProgressTest, HeldChangesRunAgainLaterOnWhatIsStoredThen) {
  HoldingPrefs prefs;
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 100);
  EXPECT_EQ(progress::SaveWin(prefs, 0).coins, 105);
  SavedRound round = RoundOf(1);
  round.removed = 1;
  EXPECT_EQ(progress::PayHint(prefs, 5, round).coins, 100);
  EXPECT_TRUE(progress::PayShareReward(prefs).paid);
  // Meanwhile another window won three words and has 115 coins.
  prefs.Release(
      {{Const::KEY_COIN_AMOUNT, 115}, {Const::KEY_QUIZ_INDEX, 3}, {Const::KEY_QUIZ_BEST, 3}});
  EXPECT_EQ(prefs.GetInt(Const::KEY_COIN_AMOUNT), 115 + 5 - 5 + Const::VALUE_REWARD_FIRST_SHARE);
  EXPECT_EQ(prefs.GetInt(Const::KEY_QUIZ_INDEX), 3) << "the other window's place is kept";
  EXPECT_EQ(prefs.GetInt(Const::KEY_ALREADY_SHARE), 1);
  progress::ReadView view(prefs);
  EXPECT_EQ(SavedRound::StoredWord(view), std::optional<int32_t>(1));
  Services::Cleanup();
}

}  // namespace
