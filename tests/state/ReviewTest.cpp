// The review schedule and the streak as plain rules on day numbers: stage moves and intervals,
// the due list's order, the streak across days, and the calendar dates the clock seam takes.
#include <gtest/gtest.h>

#include <vector>

#include "game/state/Review.h"

namespace {

using review::RoundPlay;
using review::WordRecord;

WordRecord SolvedAt(int32_t stage, int32_t due, int32_t missed = 0) {
  WordRecord r;
  r.solved = 1;
  r.firstDay = 1;
  r.lastDay = 1;
  r.stage = stage;
  r.due = due;
  r.missed = missed;
  return r;
}

TEST(ReviewTest, StagesMoveUpOnCleanReviewsAndBackOnMissedOnes) {
  const RoundPlay clean{}, hint{1, 0}, wrong{0, 2};
  struct Case {
    const char* name;
    WordRecord before;
    int32_t today;
    RoundPlay play;
    int32_t stage, due;
  } cases[] = {
      {"first win starts at stage 0, due tomorrow", {}, 100, clean, 0, 101},
      {"a first win with a hint also", {}, 100, hint, 0, 101},
      {"clean review at stage 0: 3 days", SolvedAt(0, 101), 101, clean, 1, 104},
      {"clean review at stage 1: 7 days", SolvedAt(1, 104), 104, clean, 2, 111},
      {"clean review at stage 2: 16 days", SolvedAt(2, 111), 111, clean, 3, 127},
      {"clean review at stage 3: 35 days", SolvedAt(3, 127), 127, clean, 4, 162},
      {"the last stage repeats 35 days", SolvedAt(4, 162), 170, clean, 4, 205},
      {"overdue counts from the review's day", SolvedAt(1, 104), 120, clean, 2, 127},
      {"a hint sends it back to the start", SolvedAt(3, 127), 127, hint, 0, 128},
      {"a wrong row sends it back", SolvedAt(4, 162), 162, wrong, 0, 163},
      {"a miss before it was due also", SolvedAt(2, 111), 105, wrong, 0, 106},
      {"a clean replay before due changes nothing", SolvedAt(2, 111), 105, clean, 2, 111},
      {"a bad stored stage is read as in range", SolvedAt(9, 50), 60, clean, 4, 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WordRecord after = review::AfterRound(c.before, c.today, c.play);
    EXPECT_EQ(after.stage, c.stage);
    EXPECT_EQ(after.due, c.due);
    EXPECT_EQ(after.solved, c.before.solved + 1);
    EXPECT_EQ(after.missed, c.before.missed + (c.play.Missed() ? 1 : 0));
    EXPECT_EQ(after.lastDay, std::max(c.before.lastDay, c.today));
    EXPECT_EQ(after.firstDay, c.before.Solved() ? c.before.firstDay : c.today);
  }
}

TEST(ReviewTest, ARoundAddsItsHintsAndWrongRows) {
  WordRecord r = review::AfterRound({}, 10, {2, 1});
  r = review::AfterRound(r, 11, {0, 3});
  EXPECT_EQ(r.hints, 2);
  EXPECT_EQ(r.wrongRows, 4);
  EXPECT_EQ(r.missed, 2);
  EXPECT_EQ(r.solved, 2);
}

TEST(ReviewTest, TheDueListPutsTheMostOftenMissedFirst) {
  std::vector<WordRecord> words(6);
  words[0] = SolvedAt(1, 10, 0);
  words[1] = SolvedAt(0, 12, 5);  // not due yet however often missed
  words[2] = SolvedAt(0, 9, 2);
  words[3] = SolvedAt(2, 5, 0);  // longest overdue of the never-missed
  words[4] = SolvedAt(0, 10, 2);
  // words[5] never solved: never due, whatever its due field says
  words[5].due = 1;
  EXPECT_EQ(review::DueWords(words, 10), (std::vector<int32_t>{2, 4, 3, 0}));
  EXPECT_EQ(review::DueWords(words, 12), (std::vector<int32_t>{1, 2, 4, 3, 0}));
  EXPECT_TRUE(review::DueWords(words, 4).empty());
}

TEST(ReviewTest, TheStreakCountsDaysInARow) {
  review::Streak s;
  EXPECT_EQ(review::ShownStreak(s, 50), 0);
  s = review::AfterWin(s, 50);
  EXPECT_EQ(s.days, 1);
  s = review::AfterWin(s, 50);
  EXPECT_EQ(s.days, 1) << "the same day counts once";
  s = review::AfterWin(s, 51);
  s = review::AfterWin(s, 52);
  EXPECT_EQ(s.days, 3);
  EXPECT_EQ(review::ShownStreak(s, 53), 3) << "still alive the day after the last win";
  EXPECT_EQ(review::ShownStreak(s, 54), 0) << "a whole day without a win ends it";
  EXPECT_EQ(review::AfterWin(s, 51).days, 3) << "a clock set back changes nothing";
  s = review::AfterWin(s, 55);
  EXPECT_EQ(s.days, 1) << "a gap starts again";
  EXPECT_EQ(s.lastDay, 55);
}

TEST(ReviewTest, DatesAreDayNumbers) {
  EXPECT_EQ(review::ParseDate("1970-01-01"), 0);
  EXPECT_EQ(review::ParseDate("2024-02-29"), 19782);
  EXPECT_EQ(review::ParseDate("2024-03-01"), 19783);
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-1-01", "20240101",
                          "2024-01-32", "abcd-01-01", ""})
    EXPECT_EQ(review::ParseDate(bad), std::nullopt) << bad;
}

TEST(ReviewTest, TheClockIsReadOncePerSessionUnlessSet) {
  review::SetToday(std::nullopt);
  const int32_t first = review::ClockToday();
  EXPECT_GT(first, review::ParseDate("2024-01-01").value());
  review::SetToday(7);
  EXPECT_EQ(review::ClockToday(), 7);
  EXPECT_EQ(review::ClockToday(), 7);
  review::SetToday(std::nullopt);
  EXPECT_GE(review::ClockToday(), first) << "read again after being unset";
}

}  // namespace
