#pragma once
// The transaction loop both implementations share: read the node with its tag, run the update
// step, write only if the tag still matches, and on a conflict go again with the newer value.
#include <string>

#include "clients/rtdb/Snapshot.h"
#include "clients/rtdb/Task.h"
#include "rtdb/Path.h"
#include "rtdb/TaggedValue.h"

namespace rtdb {

constexpr int MAX_TRANSACTION_ATTEMPTS = 25;

// The conditional store a transaction runs against.
class ConditionalStore {
 public:
  virtual ~ConditionalStore() = default;
  virtual bool ReadTagged(const Path& path, TaggedValue& out, std::string* error) = 0;
  // Writes `value` (stored form) if the node's tag is still `tag`. On a conflict `current` gets the
  // node's newer value and tag.
  virtual WriteOutcome WriteIfMatch(const Path& path, const Value& value, const std::string& tag,
                                    TaggedValue& current, std::string* error) = 0;
};

// Runs the whole transaction on the calling thread and ends `task`.
void RunTransactionLoop(ConditionalStore& store, const Path& path, const TransactionStep& step,
                        Task<DataSnapshot>& task);

}  // namespace rtdb
