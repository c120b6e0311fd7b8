#pragma once
// Scenarios every database implementation must pass the same way (embedded and REST).
#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace rtdb::test
