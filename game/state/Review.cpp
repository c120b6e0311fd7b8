#include "game/state/Review.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace review {
namespace {

std::optional<int32_t> g_today;

int32_t Plus(int32_t value, int32_t amount) {
  const int64_t sum = static_cast<int64_t>(value) + amount;
  return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

int32_t StageOf(const WordRecord& r) { return std::clamp(r.stage, 0, LAST_STAGE); }

}  // namespace

WordRecord AfterRound(WordRecord r, int32_t today, RoundPlay play) {
  const bool first = !r.Solved();
  r.solved = Plus(std::max(r.solved, 0), 1);
  if (first) r.firstDay = today;
  r.lastDay = std::max(r.lastDay, today);
  r.hints = Plus(r.hints, std::max(play.hints, 0));
  r.wrongRows = Plus(r.wrongRows, std::max(play.wrongRows, 0));
  if (play.Missed()) r.missed = Plus(r.missed, 1);
  if (first || play.Missed()) {
    r.stage = 0;
    r.due = Plus(today, INTERVALS[0]);
  } else if (IsDue(r, today)) {
    r.stage = std::min(StageOf(r) + 1, LAST_STAGE);
    r.due = Plus(today, INTERVALS[static_cast<size_t>(r.stage)]);
  }
  return r;
}

bool IsDue(const WordRecord& r, int32_t today) { return r.Solved() && r.due <= today; }

std::vector<int32_t> DueWords(const std::vector<WordRecord>& records, int32_t today) {
  std::vector<int32_t> due;
  for (size_t i = 0; i < records.size(); ++i)
    if (IsDue(records[i], today)) due.push_back(static_cast<int32_t>(i));
  std::stable_sort(due.begin(), due.end(), [&](int32_t a, int32_t b) {
    const WordRecord& x = records[static_cast<size_t>(a)];
    const WordRecord& y = records[static_cast<size_t>(b)];
    if (x.missed != y.missed) return x.missed > y.missed;
    return x.due < y.due;
  });
  return due;
}

Streak AfterWin(Streak s, int32_t today) {
  if (s.lastDay != 0 && today <= s.lastDay) return s;
  s.days = (s.lastDay != 0 && today == s.lastDay + 1) ? Plus(s.days, 1) : 1;
  s.lastDay = today;
  return s;
}

int32_t ShownStreak(const Streak& s, int32_t today) {
  if (s.lastDay == 0 || s.days <= 0) return 0;
  return today <= s.lastDay + 1 ? s.days : 0;
}

int32_t DayFromDate(int32_t year, int32_t month, int32_t day) {
  // Days from civil (H. Hinnant's algorithm), 1970-01-01 being day 0.
  const int32_t y = year - (month <= 2 ? 1 : 0);
  const int32_t era = (y >= 0 ? y : y - 399) / 400;
  const int32_t yoe = y - era * 400;
  const int32_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<int32_t> ParseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](size_t from, size_t len) -> std::optional<int32_t> {
    int32_t v = 0;
    for (size_t i = from; i < from + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *y < 1970) return std::nullopt;
  static constexpr int32_t LENGTHS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
  const int32_t length = LENGTHS[*m - 1] + (*m == 2 && leap ? 1 : 0);
  if (*d > length) return std::nullopt;
  return DayFromDate(*y, *m, *d);
}

int32_t ClockToday() {
  if (!g_today) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    g_today = DayFromDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  }
  return *g_today;
}

void SetToday(std::optional<int32_t> day) { g_today = day; }

}  // namespace review
