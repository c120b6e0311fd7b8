#include "clients/rtdb/Transaction.h"

#include <exception>

namespace rtdb {

void RunTransactionLoop(ConditionalStore& store, const Path& path, const TransactionStep& step,
                        Task<DataSnapshot>& task) {
  const std::string where = "rtdb: transaction at " + path.ToString();
  const std::string key = path.IsRoot() ? "" : path.keys.back();
  TaggedValue current;
  std::string error;
  if (!store.ReadTagged(path, current, &error)) {
    task.Fail(where + " failed: " + error);
    return;
  }
  for (int attempt = 1; attempt <= MAX_TRANSACTION_ATTEMPTS; ++attempt) {
    std::optional<TransactionResult> answer;
    try {
      answer = step(MutableData(key, current.value));
    } catch (const std::exception& e) {
      task.Fail(where + " aborted: the update step failed: " + e.what());
      return;
    } catch (...) {
      task.Fail(where + " aborted: the update step failed");
      return;
    }
    if (!answer->IsSuccess()) {
      const std::string& reason = answer->Reason();
      task.Fail(where + " aborted by its update step" + (reason.empty() ? "" : ": " + reason));
      return;
    }
    Value stored;
    std::string why;
    if (!Normalize(answer->NewValue(), stored, &why)) {
      task.Fail(where + " aborted: the update step's value cannot be stored: " + why);
      return;
    }
    TaggedValue newer;
    switch (store.WriteIfMatch(path, stored, current.tag, newer, &error)) {
      case WriteOutcome::Committed:
        task.Complete(DataSnapshot(key, std::move(stored)));
        return;
      case WriteOutcome::Conflict:
        current = std::move(newer);
        break;
      case WriteOutcome::Failed:
        task.Fail(where + " failed: " + error);
        return;
    }
  }
  task.Fail(where + " gave up after " + std::to_string(MAX_TRANSACTION_ATTEMPTS) +
            " attempts: the node kept changing");
}

}  // namespace rtdb
