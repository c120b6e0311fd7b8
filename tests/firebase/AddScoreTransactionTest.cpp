// The leaderboard submission's update step as a table: what the node holds, what is submitted and
// under which signed-in name, and the list written back (or the abort, and whether it was a fault
// of the stored data).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/services/AddScoreTransaction.h"
#include "rtdb/Value.h"

namespace {

using rtdb::Value;

const std::string ANONYMOUS = "Anonymous";

Value Entry(const std::string& name, Value score) {
  return Value{{"name", name}, {"score", score}};
}

// `count` entries "P0", "P1", ... scoring 100, 101, ...; then `changes` set chosen positions.
Value Board(size_t count, std::vector<std::pair<size_t, Value>> changes = {}) {
  Value list = Value::array();
  for (size_t i = 0; i < count; ++i)
    list.push_back(Entry("P" + std::to_string(i), 100 + static_cast<int>(i)));
  for (auto& [at, entry] : changes) list[at] = entry;
  return list;
}

Value Without(Value list, size_t at) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  return list;
}

Value Plus(Value list, const Value& entry) {
  list.push_back(entry);
  return list;
}

struct StepCase {
  const char* what;
  Value current;  // as a reader would see it; stored in the database's form first
  std::string name;
  int32_t score;
  std::string username;
  std::optional<Value> written;  // nothing: aborted
  bool dataFault = false;        // the abort names a bad entry
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.what; }

class AddScoreTransactionTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(AddScoreTransactionTest, WritesTheExpectedListOrAborts) {
  const StepCase& c = GetParam();
  Value stored;
  std::string why;
  ASSERT_TRUE(rtdb::Normalize(c.current, stored, &why)) << why;
  rtdb::MutableData current("leaderboard", stored);

  AddScoreOutcome outcome = AddScoreTransaction(current, c.name, c.score, c.username);

  if (c.written) {
    ASSERT_TRUE(outcome.result.IsSuccess()) << outcome.error;
    EXPECT_EQ(outcome.result.NewValue(), *c.written);
    EXPECT_EQ(outcome.error, "");
  } else {
    EXPECT_FALSE(outcome.result.IsSuccess()) << outcome.result.NewValue().dump();
    EXPECT_EQ(!outcome.error.empty(), c.dataFault) << outcome.error;
  }
}

const Value NEW = Entry("Aiko", 50);
const Value ONLY_NEW = Value::array({NEW});

// 25 entries, lowest 40 at positions 3 and 10, the signed-in "Chiyo" at 70 in position 5.
Value FullBoard() {
  return Board(25, {{3, Entry("Low3", 40)}, {10, Entry("Low10", 40)}, {5, Entry("Chiyo", 70)}});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddScoreTransactionTest,
    ::testing::Values(
        // Not a list: the node becomes a one-entry list.
        StepCase{"Absent", nullptr, "Aiko", 50, ANONYMOUS, ONLY_NEW},
        StepCase{"SingleNumber", 7, "Aiko", 50, ANONYMOUS, ONLY_NEW},
        StepCase{"MapUnderArbitraryKeys", Value{{"x", Entry("A", 1)}, {"y", Entry("B", 2)}}, "Aiko",
                 50, ANONYMOUS, ONLY_NEW},
        StepCase{"Text", "leaderboard", "Aiko", 50, ANONYMOUS, ONLY_NEW},

        // Fewer than 25: the first entry under the signed-in name goes, whatever its score.
        StepCase{"BelowCapNoMatchAppends", Board(3), "Aiko", 50, ANONYMOUS, Plus(Board(3), NEW)},
        StepCase{"BelowCapOwnHigherEntryReplaced", Board(24, {{7, Entry("Chiyo", 500)}}), "Chiyo",
                 100, "Chiyo", Plus(Without(Board(24), 7), Entry("Chiyo", 100))},
        StepCase{"BelowCapFirstAnonymousReplaced",
                 Board(4, {{1, Entry(ANONYMOUS, 9)}, {2, Entry(ANONYMOUS, 1)}}), ANONYMOUS, 5,
                 ANONYMOUS,
                 Plus(Without(Board(4, {{2, Entry(ANONYMOUS, 1)}}), 1), Entry(ANONYMOUS, 5))},
        StepCase{"BelowCapMatchesSignedInNameNotSubmittedName", Board(3, {{0, Entry("Chiyo", 8)}}),
                 "Guest", 5, "Chiyo", Plus(Without(Board(3), 0), Entry("Guest", 5))},
        StepCase{"BelowCapNonMapsSkippedAndKept", Value::array({"note", 12, Entry("Chiyo", 3)}),
                 "Chiyo", 4, "Chiyo", Value::array({"note", 12, Entry("Chiyo", 4)})},
        StepCase{"BelowCapTextScoreNotRead", Board(2, {{1, Entry("T", "42")}}), "Aiko", 50,
                 ANONYMOUS, Plus(Board(2, {{1, Entry("T", "42")}}), NEW)},

        // 25 or more, not signed in: compete with the first of the lowest.
        StepCase{"AtCapTieReplacesFirstLowest", FullBoard(), ANONYMOUS, 40, ANONYMOUS,
                 Plus(Without(FullBoard(), 3), Entry(ANONYMOUS, 40))},
        StepCase{"AtCapBelowLowestAborts", FullBoard(), ANONYMOUS, 39, ANONYMOUS, std::nullopt},
        StepCase{"AtCapAnonymousEntryIsNotOwn",
                 Board(25, {{2, Entry(ANONYMOUS, 45)}, {9, Entry("L", 41)}}), ANONYMOUS, 60,
                 ANONYMOUS,
                 Plus(Without(Board(25, {{2, Entry(ANONYMOUS, 45)}, {9, Entry("L", 41)}}), 9),
                      Entry(ANONYMOUS, 60))},
        StepCase{"AboveCapCountsAsFull", Board(26, {{4, Entry("L", 1)}}), "Aiko", 50, ANONYMOUS,
                 Plus(Without(Board(26), 4), NEW)},

        // 25 or more, signed in: the own entry only goes for a higher score.
        StepCase{"AtCapOwnEntryRaised", FullBoard(), "Chiyo", 90, "Chiyo",
                 Plus(Without(FullBoard(), 5), Entry("Chiyo", 90))},
        StepCase{"AtCapOwnEntryKeptLowestReplaced", FullBoard(), "Chiyo", 60, "Chiyo",
                 Plus(Without(FullBoard(), 3), Entry("Chiyo", 60))},
        StepCase{"AtCapOwnEqualScoreCompetesWithLowest", FullBoard(), "Chiyo", 70, "Chiyo",
                 Plus(Without(FullBoard(), 3), Entry("Chiyo", 70))},
        StepCase{"AtCapSignedInBelowLowestAborts", FullBoard(), "Chiyo", 30, "Chiyo", std::nullopt},
        StepCase{"AtCapNoMapsAborts", Value(std::vector<Value>(25, Value(3))), "Aiko", 1000000,
                 ANONYMOUS, std::nullopt},

        // Bad entries abort the submission and leave the node as it is.
        StepCase{"BelowCapEntryWithoutName", Board(3, {{1, Value{{"score", 5}}}}), "Aiko", 50,
                 "Chiyo", std::nullopt, true},
        StepCase{"BelowCapNameNotText", Board(3, {{0, Value{{"name", 5}, {"score", 5}}}}), "Aiko",
                 50, ANONYMOUS, std::nullopt, true},
        StepCase{"AtCapScoreAsText", Board(25, {{20, Entry("T", "42")}}), "Aiko", 50, ANONYMOUS,
                 std::nullopt, true},
        StepCase{"AtCapScoreFraction", Board(25, {{0, Entry("F", 12.5)}}), "Aiko", 50, ANONYMOUS,
                 std::nullopt, true},
        StepCase{"AtCapScoreMissing", Board(25, {{24, Value{{"name", "M"}}}}), "Aiko", 50,
                 ANONYMOUS, std::nullopt, true}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.what); });

TEST(AddScoreTransactionTest, AListWithHolesKeepsItsEntries) {
  // Stored keyed by position with gaps (entries removed by hand): still the board, renumbered.
  Value stored = Value{{"0", Entry("A", 1)}, {"7", Entry("B", 2)}, {"30", Entry("C", 3)}};
  rtdb::MutableData current("leaderboard", stored);
  AddScoreOutcome outcome = AddScoreTransaction(current, "Aiko", 50, ANONYMOUS);
  ASSERT_TRUE(outcome.result.IsSuccess());
  EXPECT_EQ(outcome.result.NewValue(),
            Value::array({Entry("A", 1), Entry("B", 2), Entry("C", 3), NEW}));
}

}  // namespace
