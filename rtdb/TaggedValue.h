#pragma once
// A node's value with its ETag, and the outcome of a write made only if the tag still matches:
// what the store, the transaction loop and the server's conditional requests have in common.
#include <string>

#include "rtdb/Value.h"

namespace rtdb {

struct TaggedValue {
  Value value;  // stored form
  std::string tag;
};

enum class WriteOutcome { Committed, Conflict, Failed };

}  // namespace rtdb
