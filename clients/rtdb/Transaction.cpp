#include "clients/rtdb/Transaction.h"

#include <exception>
#include <memory>

namespace rtdb {
namespace {

struct Loop : std::enable_shared_from_this<Loop> {
  ConditionalStore* store = nullptr;
  Path path;
  TransactionStep step;
  Task<DataSnapshot> task;
  std::function<void()> finished;
  std::string where;
  std::string key;
  int attempt = 0;

  Loop(ConditionalStore& s, Path p, TransactionStep st, Task<DataSnapshot> t,
       std::function<void()> f)
      : store(&s),
        path(std::move(p)),
        step(std::move(st)),
        task(std::move(t)),
        finished(std::move(f)) {
    where = "rtdb: transaction at " + path.ToString();
    key = path.IsRoot() ? "" : path.keys.back();
  }

  void Fail(std::string why) {
    task.Fail(std::move(why));
    if (finished) finished();
  }
  void Complete(DataSnapshot snapshot) {
    task.Complete(std::move(snapshot));
    if (finished) finished();
  }

  // One run of the update step on `current`, then the conditional write.
  void Attempt(TaggedValue current) {
    if (++attempt > MAX_TRANSACTION_ATTEMPTS) {
      Fail(where + " gave up after " + std::to_string(MAX_TRANSACTION_ATTEMPTS) +
           " attempts: the node kept changing");
      return;
    }
    std::optional<TransactionResult> answer;
#if __cpp_exceptions
    try {
      answer = step(MutableData(key, current.value));
    } catch (const std::exception& e) {
      Fail(where + " aborted: the update step failed: " + e.what());
      return;
    } catch (...) {
      Fail(where + " aborted: the update step failed");
      return;
    }
#else
    answer = step(MutableData(key, current.value));  // built without exceptions (the browser)
#endif
    if (!answer->IsSuccess()) {
      const std::string& reason = answer->Reason();
      Fail(where + " aborted by its update step" + (reason.empty() ? "" : ": " + reason));
      return;
    }
    auto stored = std::make_shared<Value>();
    std::string why;
    if (!Normalize(answer->NewValue(), *stored, &why)) {
      Fail(where + " aborted: the update step's value cannot be stored: " + why);
      return;
    }
    store->WriteIfMatch(path, *stored, current.tag,
                        [self = shared_from_this(), stored](WriteOutcome outcome, TaggedValue newer,
                                                            std::string error) {
                          switch (outcome) {
                            case WriteOutcome::Committed:
                              self->Complete(DataSnapshot(self->key, std::move(*stored)));
                              return;
                            case WriteOutcome::Conflict:
                              self->Attempt(std::move(newer));
                              return;
                            case WriteOutcome::Failed:
                              self->Fail(self->where + " failed: " + error);
                              return;
                          }
                        });
  }
};

}  // namespace

void RunTransactionLoop(ConditionalStore& store, const Path& path, TransactionStep step,
                        Task<DataSnapshot> task, std::function<void()> finished) {
  auto loop =
      std::make_shared<Loop>(store, path, std::move(step), std::move(task), std::move(finished));
  store.ReadTagged(path, [loop](bool ok, TaggedValue current, std::string error) {
    if (!ok) {
      loop->Fail(loop->where + " failed: " + error);
      return;
    }
    loop->Attempt(std::move(current));
  });
}

}  // namespace rtdb
