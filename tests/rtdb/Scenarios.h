#pragma once
// Scenarios every database implementation must pass the same way (embedded and REST).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "clients/rtdb/Database.h"
#include "tests/rtdb/TestUtil.h"

namespace rtdb::test {

// A transaction whose first run sees another client change the node runs once more, on the new
// value, and commits from it.
inline void ExpectTransactionRetriesOnAConcurrentChange(Database& db, Database& other) {
  Await(db.GetReference("counter").SetValueAsync(1));
  std::atomic<int> calls{0};
  auto task = db.GetReference("counter").RunTransaction([&](const MutableData& current) {
    if (++calls == 1) Await(other.GetReference("counter").SetValueAsync(100));
    return TransactionResult::Success(current.GetValue().get<int64_t>() + 1);
  });
  ASSERT_FALSE(Await(task).IsFaulted()) << task.Exception();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(task.Result()->GetValue(), 101);
  EXPECT_EQ(Await(db.GetReference("counter").GetValueAsync()).Result()->GetValue(), 101);
}

// Clients incrementing one counter at once: every increment reported committed is in the count
// exactly once, even when a conflicting write carried the same value as ours. `mayGiveUp`: under
// this much contention a transaction may give up after its attempts (it says so, and is not
// counted); otherwise every one must commit.
inline void ExpectContendingIncrementsLoseNoCommit(std::vector<std::unique_ptr<Database>>& clients,
                                                   int each, bool mayGiveUp) {
  std::vector<Task<DataSnapshot>> tasks;
  for (int n = 0; n < each; ++n) {
    for (auto& db : clients) {
      tasks.push_back(db->GetReference("count").RunTransaction([](const MutableData& d) {
        int64_t v = d.Exists() ? d.GetValue().get<int64_t>() : 0;
        return TransactionResult::Success(v + 1);
      }));
    }
  }
  const int64_t all = static_cast<int64_t>(tasks.size());
  int64_t committed = 0;
  for (auto& t : tasks) {
    if (!Await(t).IsFaulted()) {
      ++committed;
      continue;
    }
    EXPECT_TRUE(mayGiveUp) << t.Exception();
    EXPECT_NE(t.Exception().find("gave up after"), std::string::npos) << t.Exception();
  }
  EXPECT_GT(committed, all / 2);
  EXPECT_EQ(Await(clients[0]->GetReference("count").GetValueAsync()).Result()->GetValue(),
            committed);
}

}  // namespace rtdb::test
