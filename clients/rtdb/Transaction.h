#pragma once
// The transaction loop both implementations share: read the node with its tag, run the update
// step, write only if the tag still matches, and on a conflict go again with the newer value.
#include <functional>
#include <string>

#include "clients/rtdb/Snapshot.h"
#include "clients/rtdb/Task.h"
#include "rtdb/Path.h"
#include "rtdb/TaggedValue.h"

namespace rtdb {

constexpr int MAX_TRANSACTION_ATTEMPTS = 25;

// The conditional store a transaction runs against. Answers may come at once or later, on any
// thread; the store outlives every answer it owes.
class ConditionalStore {
 public:
  using ReadDone = std::function<void(bool ok, TaggedValue current, std::string error)>;
  // On a conflict `current` is the node's newer value and tag.
  using WriteDone =
      std::function<void(WriteOutcome outcome, TaggedValue current, std::string error)>;
  virtual ~ConditionalStore() = default;
  virtual void ReadTagged(const Path& path, ReadDone done) = 0;
  // Writes `value` (stored form) if the node's tag is still `tag`.
  virtual void WriteIfMatch(const Path& path, const Value& value, const std::string& tag,
                            WriteDone done) = 0;
};

// Runs the whole transaction against `store` and ends `task`; then calls `finished`, if given.
void RunTransactionLoop(ConditionalStore& store, const Path& path, TransactionStep step,
                        Task<DataSnapshot> task, std::function<void()> finished = nullptr);

}  // namespace rtdb
