#pragma once
// The review schedule of the words a player has solved, and the daily streak: plain rules on day
// numbers, with no store and no engine object (game/state/WordRecords.h keeps them in the store).
//
// A solved word falls due after growing intervals: INTERVALS[stage] days after the round that set
// its stage. A review won with no hint and no wrong row moves it up a stage (the last stage repeats
// its interval); a round with either moves it back to the start, due the next day. The due list
// puts the words missed most often first.
//
// Days are whole local days since 1970-01-01. The clock is read once per process (ClockToday);
// SetToday replaces it (tests, the --today option).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace review {

inline constexpr std::array<int32_t, 5> INTERVALS = {1, 3, 7, 16, 35};
inline constexpr int32_t LAST_STAGE = static_cast<int32_t>(INTERVALS.size()) - 1;
// Words solved before the records were kept fall due from the day after they were first counted,
// this many a day, so a player coming back to a long list is not handed all of it at once.
inline constexpr int32_t MIGRATED_PER_DAY = 10;

// What a round told about the player: the hints paid for and the rows placed wrong.
struct RoundPlay {
  int32_t hints = 0;
  int32_t wrongRows = 0;
  // A round with a hint or a wrong row: the word was missed, though won in the end.
  bool Missed() const { return hints > 0 || wrongRows > 0; }
};

// What the game remembers of one word. A day of 0 is not known (a word counted as solved from a
// store written before the records existed).
struct WordRecord {
  int32_t solved = 0;     // rounds won
  int32_t firstDay = 0;   // the day it was first solved
  int32_t lastDay = 0;    // the day of its latest round won
  int32_t hints = 0;      // hints paid for in its rounds
  int32_t wrongRows = 0;  // wrong rows in its rounds
  int32_t missed = 0;     // rounds with a hint or a wrong row
  int32_t stage = 0;      // 0..LAST_STAGE: the interval that set `due`
  int32_t due = 0;        // the day it falls due for review
  bool Solved() const { return solved > 0; }
  bool operator==(const WordRecord&) const = default;
};

// The record after a round of the word won on `today`. The first win starts its schedule; a missed
// round sends it back to the start; a clean round moves it up a stage when it was due (a clean
// replay before then leaves the schedule as it was). Counters stop at INT32_MAX.
WordRecord AfterRound(WordRecord record, int32_t today, RoundPlay play);

// A solved word whose due day has come.
bool IsDue(const WordRecord& record, int32_t today);

// The positions of the words due on `today`: the most often missed first, then the longest
// overdue, then in list order.
std::vector<int32_t> DueWords(const std::vector<WordRecord>& records, int32_t today);

// Days in a row with at least one round won.
struct Streak {
  int32_t days = 0;
  int32_t lastDay = 0;  // the day of the latest round won; 0: never
};
// After a round won on `today`: the same day counts once, the next day adds one, a gap starts
// again at 1, and a day before lastDay (a clock set back) changes nothing.
Streak AfterWin(Streak streak, int32_t today);
// The streak as the home screen shows it on `today`: 0 once a whole day has passed without a win.
int32_t ShownStreak(const Streak& streak, int32_t today);

// Day number of a calendar date (proleptic Gregorian).
int32_t DayFromDate(int32_t year, int32_t month, int32_t day);
// "YYYY-MM-DD" to a day number; nullopt when it is not a real date.
std::optional<int32_t> ParseDate(std::string_view text);

// Today's day number: the local date when first asked in this process, the same on every later
// call (a session that runs past midnight stays on its first day), unless SetToday set it.
int32_t ClockToday();
// Sets the day ClockToday answers; nullopt reads the clock again on the next call.
void SetToday(std::optional<int32_t> day);

}  // namespace review
