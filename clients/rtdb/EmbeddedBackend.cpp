#include "clients/rtdb/EmbeddedBackend.h"

#include <atomic>
#include <map>
#include <mutex>

#include "clients/rtdb/Transaction.h"
#include "engine/Log.h"
#include "rtdb/EmbeddedStore.h"
#include "rtdb/Tree.h"

namespace rtdb {
namespace {

constexpr const char* CLOSED = "rtdb: the database has been closed";

class EmbeddedBackend : public Backend, public ConditionalStore {
 public:
  EmbeddedBackend(std::shared_ptr<EmbeddedStore> store, const ExecutorFactory& executors)
      : _Store(std::move(store)),
        _Events(executors("rtdb-events")),
        _Worker(executors("rtdb-worker")) {}
  ~EmbeddedBackend() override { Shutdown(); }

  std::shared_ptr<Executor> Events() override { return _Events; }

  uint64_t Listen(const QuerySpec& query, EventSink sink) override {
    std::lock_guard lock(_Mutex);
    if (_Closed) return 0;
    std::string key = query.path.IsRoot() ? "" : query.path.keys.back();
    auto events = _Events;
    Path path = query.path;
    std::string orderBy = query.orderBy;
    uint64_t watch = _Store->Watch(
        path, [events, sink, key, path, orderBy](const EmbeddedStore::Change&, const Value& root) {
          DataSnapshot snapshot(key, GetAt(root, path), orderBy);
          events->Post([sink, snapshot] { sink(ValueChangedEventArgs::WithSnapshot(snapshot)); });
        });
    uint64_t id = _NextListener++;
    _Listeners[id] = watch;
    return id;
  }

  void Unlisten(uint64_t id) override {
    std::lock_guard lock(_Mutex);
    auto it = _Listeners.find(id);
    if (it == _Listeners.end()) return;
    _Store->Unwatch(it->second);
    _Listeners.erase(it);
  }

  void Get(const QuerySpec& query, Task<DataSnapshot> task) override {
    Submit(task, [this, query, task]() mutable {
      std::string key = query.path.IsRoot() ? "" : query.path.keys.back();
      task.Complete(DataSnapshot(key, _Store->Read(query.path), query.orderBy));
    });
  }

  void Put(const Path& path, Value value, Task<Done> task) override {
    Submit(task, [this, path, value = std::move(value), task]() mutable {
      std::string error;
      if (_Store->Put(path, value, &error)) {
        task.Complete(Done{});
      } else {
        task.Fail(error);
      }
    });
  }

  void Patch(const Path& path, Value children, Task<Done> task) override {
    Submit(task, [this, path, children = std::move(children), task]() mutable {
      std::string error;
      if (_Store->Patch(path, children, &error)) {
        task.Complete(Done{});
      } else {
        task.Fail(error);
      }
    });
  }

  void Transaction(const Path& path, TransactionStep step, Task<DataSnapshot> task) override {
    Submit(task, [this, path, step = std::move(step), task]() mutable {
      RunTransactionLoop(*this, path, std::move(step), task);
    });
  }

  // The store answers at once, on the worker thread.
  void ReadTagged(const Path& path, ReadDone done) override {
    done(true, _Store->ReadTagged(path), "");
  }

  void WriteIfMatch(const Path& path, const Value& value, const std::string& tag,
                    WriteDone done) override {
    TaggedValue current;
    std::string error;
    WriteOutcome outcome = _Store->PutIfMatch(path, value, tag, current, &error);
    done(outcome, std::move(current), std::move(error));
  }

  void Shutdown() override {
    std::shared_ptr<Executor> worker;
    {
      std::lock_guard lock(_Mutex);
      if (_Closed) return;
      _Closed = true;
      for (auto& [id, watch] : _Listeners) _Store->Unwatch(watch);
      _Listeners.clear();
      worker = std::move(_Worker);
    }
    // What was queued still runs (the store outlives this client), then the worker ends; then
    // the events it posted are delivered and the event executor ends.
    if (worker->IsCurrentThread()) {
      worker->Stop();  // misuse (closed from its own callback): the executor hands its thread over
    } else {
      worker->Close(EXECUTOR_CLOSE_BOUND);
    }
    if (_Events->IsCurrentThread()) {
      _Events->Stop();
    } else {
      _Events->Close(EXECUTOR_CLOSE_BOUND);
    }
  }

 private:
  template <class T, class Fn>
  void Submit(Task<T> task, Fn fn) {
    bool posted;
    {
      std::lock_guard lock(_Mutex);
      posted = !_Closed && _Worker->Post(std::move(fn));
    }
    // Outside the lock: a closed database runs the continuation here, and it may call back in.
    if (!posted) task.Fail(CLOSED);
  }

  std::shared_ptr<EmbeddedStore> _Store;
  std::shared_ptr<Executor> _Events;
  std::shared_ptr<Executor> _Worker;
  std::mutex _Mutex;
  bool _Closed = false;
  uint64_t _NextListener = 1;
  std::map<uint64_t, uint64_t> _Listeners;
};

}  // namespace

std::shared_ptr<Backend> MakeEmbeddedBackend(std::shared_ptr<EmbeddedStore> store,
                                             ExecutorFactory executors) {
  if (!executors) executors = ThreadExecutors();
  return std::make_shared<EmbeddedBackend>(std::move(store), executors);
}

}  // namespace rtdb
