// The word records in the store: a store from before them counted once, the win and the review
// writing the record in the transaction that pays, the clock seen through the stored latest day,
// and the streak kept across sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/state/Progress.h"
#include "game/state/WordRecords.h"
#include "tests/support/MapPrefs.h"

namespace {

using records::Field;
using records::KeyOf;

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { review::SetToday(1000); }
  void TearDown() override {
    review::SetToday(std::nullopt);
    Services::Cleanup();
  }
  static std::vector<review::WordRecord> All(eng::IPrefs& prefs) {
    return records::ReadAll(prefs, Game::instance()->_DBWord.Count());
  }
};

TEST_F(RecordsTest, AStoreFromBeforeOpensWithItsSolvedWordsOnce) {
  MapPrefs prefs;
  prefs.SetInt(Const::KEY_QUIZ_BEST, 12);
  prefs.SetInt(Const::KEY_QUIZ_INDEX, 12);
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 160);
  progress::StartSession(prefs);

  const progress::Learning l = progress::ReadLearning(prefs);
  EXPECT_EQ(l.solved, 12);
  for (int32_t i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    const review::WordRecord& r = l.words[static_cast<size_t>(i)];
    EXPECT_EQ(r.Solved(), i < 12);
    if (i == 12) break;
    EXPECT_EQ(r.solved, 1);
    EXPECT_EQ(r.hints, 0);
    EXPECT_EQ(r.wrongRows, 0);
    EXPECT_EQ(r.firstDay, 0) << "not known";
    EXPECT_EQ(r.due, 1001 + i / 10) << "from tomorrow, ten a day";
  }
  EXPECT_TRUE(l.due.empty());
  EXPECT_EQ(progress::ReadLearning(prefs).due.size(), 0u);
  EXPECT_EQ(prefs.GetInt(Const::KEY_COIN_AMOUNT), 160);
  EXPECT_EQ(prefs.GetInt(Const::KEY_QUIZ_INDEX), 12);

  // Again, in this session and the next: nothing changes, even once the best has moved on.
  const auto once = prefs.All();
  progress::StartSession(prefs);
  prefs.SetInt(Const::KEY_QUIZ_BEST, 40);
  review::SetToday(1003);
  progress::StartSession(prefs);
  auto again = prefs.All();
  std::erase_if(again, [](const auto& kv) { return kv.first == Const::KEY_QUIZ_BEST; });
  auto expected = once;
  std::erase_if(expected, [](const auto& kv) { return kv.first == Const::KEY_QUIZ_BEST; });
  for (auto& kv : expected)
    if (kv.first == Const::KEY_DAY_SEEN) kv.second = 1003;
  EXPECT_EQ(again, expected);
  EXPECT_EQ(progress::ReadLearning(prefs).due,
            (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(RecordsTest, TheMigrationCountsWhatTheStoreSays) {
  struct Case {
    const char* name;
    std::map<std::string, int32_t> stored;
    int32_t solved;
  } cases[] = {
      {"empty", {}, 0},
      {"an index from before the best", {{Const::KEY_QUIZ_INDEX, 7}}, 7},
      {"the list replayed: the best counts",
       {{Const::KEY_QUIZ_INDEX, 2}, {Const::KEY_QUIZ_BEST, 30}},
       30},
      {"the last word won", {{Const::KEY_QUIZ_INDEX, 166}, {Const::KEY_QUIZ_COMPLETE, 1}}, 167},
      {"a bad best counts nothing", {{Const::KEY_QUIZ_BEST, -4}, {Const::KEY_QUIZ_INDEX, 900}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapPrefs prefs;
    for (const auto& [k, v] : c.stored) prefs.SetInt(k, v);
    progress::StartSession(prefs);
    EXPECT_EQ(progress::ReadLearning(prefs).solved, c.solved);
    EXPECT_EQ(prefs.GetInt(Const::KEY_WORD_RECORDS), records::VERSION);
  }
}

TEST_F(RecordsTest, AWinWritesTheRecordWithTheCoinsInOneTransaction) {
  MapPrefs prefs;
  prefs.SetInt(Const::KEY_QUIZ_BEST, 3);
  prefs.SetInt(Const::KEY_QUIZ_INDEX, 3);
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 100);
  // No session start: the quiz screen shown directly still counts the old words first.
  EXPECT_EQ(progress::SaveWin(prefs, 3, 0, {1, 2}).coins, 105);
  std::vector<review::WordRecord> words = All(prefs);
  EXPECT_EQ(words[2].solved, 1) << "migrated before the win";
  EXPECT_EQ(words[3], (review::WordRecord{1, 1000, 1000, 1, 2, 1, 0, 1001}));
  EXPECT_EQ(prefs.GetInt(Const::KEY_STREAK_DAYS), 1);

  // The solve hint's price is a hint of the round.
  EXPECT_EQ(progress::SaveWin(prefs, 4, 30).coins, 80);
  words = All(prefs);
  EXPECT_EQ(words[4].hints, 1);
  EXPECT_EQ(words[4].missed, 1);

  // A refused solve writes no record either.
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 10);
  const auto before = prefs.All();
  EXPECT_TRUE(progress::SaveWin(prefs, 5, 30).refused);
  EXPECT_EQ(prefs.All(), before);
}

// Runs each change on a copy and then refuses to commit it (a disk that fails the write).
class RefusingPrefs : public MapPrefs {
 public:
  bool Transact(const std::function<void(eng::IPrefsTxn&)>& change) override {
    MapPrefs copy;
    for (const auto& [k, v] : All()) copy.SetInt(k, v);
    copy.Transact(change);
    return false;
  }
};

TEST_F(RecordsTest, AStoreThatRefusesTheCommitKeepsNeitherCoinsNorRecord) {
  RefusingPrefs prefs;
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 100);
  prefs.SetInt(Const::KEY_QUIZ_BEST, 2);
  const auto before = prefs.All();
  progress::SaveWin(prefs, 2, 0, {0, 1});
  EXPECT_EQ(prefs.All(), before);
  progress::SaveReview(prefs, 0, {});
  EXPECT_EQ(prefs.All(), before);
}

TEST_F(RecordsTest, AReviewPaysTwoAndMovesTheSchedule) {
  MapPrefs prefs;
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 100);
  prefs.SetInt(Const::KEY_QUIZ_BEST, 5);
  prefs.SetInt(Const::KEY_QUIZ_INDEX, 5);
  progress::StartSession(prefs);
  review::SetToday(1001);  // two days later is a set day, not a wait
  ASSERT_EQ(progress::ReadLearning(prefs).due.size(), 5u);
  EXPECT_EQ(progress::SaveReview(prefs, 0, {}).coins, 102);
  EXPECT_EQ(progress::SaveReview(prefs, 1, {0, 1}).coins, 104);
  const progress::Learning l = progress::ReadLearning(prefs);
  EXPECT_EQ(l.words[0].stage, 1);
  EXPECT_EQ(l.words[0].due, 1004);
  EXPECT_EQ(l.words[1].stage, 0);
  EXPECT_EQ(l.words[1].due, 1002);
  EXPECT_EQ(l.due, (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(prefs.GetInt(Const::KEY_QUIZ_INDEX), 5) << "a review leaves the place in the list";
  EXPECT_EQ(prefs.GetInt(Const::KEY_QUIZ_BEST), 5);
  // The next day the missed word comes first.
  review::SetToday(1002);
  EXPECT_EQ(progress::ReadLearning(prefs).due.front(), 1);
}

TEST_F(RecordsTest, AClockSetBackChangesNothingThatWasDue) {
  MapPrefs prefs;
  prefs.SetInt(Const::KEY_QUIZ_BEST, 3);
  progress::StartSession(prefs);
  review::SetToday(1005);
  progress::StartSession(prefs);
  const std::vector<int32_t> due = progress::ReadLearning(prefs).due;
  ASSERT_EQ(due.size(), 3u);
  review::SetToday(990);
  EXPECT_EQ(progress::Today(prefs), 1005);
  progress::StartSession(prefs);
  EXPECT_EQ(progress::ReadLearning(prefs).due, due);
  prefs.SetInt(Const::KEY_COIN_AMOUNT, 0);
  progress::SaveWin(prefs, 3);
  EXPECT_EQ(All(prefs)[3].firstDay, 1005) << "a win counts on the latest day seen";
  EXPECT_EQ(progress::ReadLearning(prefs).streak, 1);
}

TEST_F(RecordsTest, TheStreakIsKeptAcrossDays) {
  MapPrefs prefs;
  auto winOn = [&](int32_t day) {
    review::SetToday(day);
    progress::SaveWin(prefs, 0);
    return progress::ReadLearning(prefs).streak;
  };
  EXPECT_EQ(winOn(1000), 1);
  EXPECT_EQ(winOn(1000), 1);
  EXPECT_EQ(winOn(1001), 2);
  EXPECT_EQ(winOn(1002), 3);
  review::SetToday(1004);
  EXPECT_EQ(progress::ReadLearning(prefs).streak, 0) << "a day without a win";
  EXPECT_EQ(winOn(1005), 1);
}

TEST_F(RecordsTest, ReadingEveryRecordIgnoresKeysThatAreNotOurs) {
  MapPrefs prefs;
  prefs.SetInt(KeyOf(2, Field::Solved), 3);
  prefs.SetInt(KeyOf(2, Field::Due), 55);
  prefs.SetInt("KEY_WORD_9000_SOLVED", 1);
  prefs.SetInt("KEY_WORD_-1_SOLVED", 1);
  prefs.SetInt("KEY_WORD_3_COLOUR", 1);
  prefs.SetInt("KEY_WORD_3", 1);
  prefs.SetInt("KEY_WORD_x_SOLVED", 1);
  const std::vector<review::WordRecord> words = All(prefs);
  EXPECT_EQ(words[2].solved, 3);
  EXPECT_EQ(words[2].due, 55);
  EXPECT_EQ(std::count_if(words.begin(), words.end(),
                          [](const review::WordRecord& r) { return r.Solved(); }),
            1);
}

}  // namespace
