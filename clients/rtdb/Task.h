#pragma once
// The result of an asynchronous database operation: pending, then completed with a result or
// faulted with an exception text. Continuations run on the task's executor; once that executor has
// stopped (its database closed), on the thread that ends the task or adds the continuation.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "clients/rtdb/Executor.h"

namespace rtdb {

// The result of operations that yield nothing but success.
struct Done {};

template <class T>
class Task {
 public:
  // A pending task whose continuations run on `executor`.
  explicit Task(std::shared_ptr<Executor> executor) : _State(std::make_shared<State>()) {
    _State->executor = std::move(executor);
  }
  static Task Completed(std::shared_ptr<Executor> executor, T result) {
    Task t(std::move(executor));
    t.Complete(std::move(result));
    return t;
  }
  static Task Faulted(std::shared_ptr<Executor> executor, std::string exception) {
    Task t(std::move(executor));
    t.Fail(std::move(exception));
    return t;
  }

  // Ended, either way.
  bool IsCompleted() const {
    std::lock_guard lock(_State->mutex);
    return _State->ended;
  }
  bool IsFaulted() const {
    std::lock_guard lock(_State->mutex);
    return _State->ended && !_State->result;
  }
  // The exception text of a faulted task; empty otherwise.
  std::string Exception() const {
    std::lock_guard lock(_State->mutex);
    return _State->exception;
  }
  // The result of a task that ended without an exception; nothing otherwise.
  std::optional<T> Result() const {
    std::lock_guard lock(_State->mutex);
    return _State->result;
  }
  // Blocks until the task has ended or the time is up. Never call it on the task's own client
  // thread.
  bool Wait(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_State->mutex);
    return _State->done.wait_for(lock, timeout, [&] { return _State->ended; });
  }
  // Runs `fn` with this task on the executor once the task has ended (posted at once if it has).
  void ContinueWith(std::function<void(const Task&)> fn) const {
    std::unique_lock lock(_State->mutex);
    if (!_State->ended) {
      _State->continuations.push_back(std::move(fn));
      return;
    }
    lock.unlock();
    Dispatch(std::move(fn));
  }

  // Producer side: the first of Complete and Fail wins.
  void Complete(T result) { End(std::move(result), {}); }
  void Fail(std::string exception) { End(std::nullopt, std::move(exception)); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    std::optional<T> result;
    std::string exception;
    std::vector<std::function<void(const Task&)>> continuations;
    std::shared_ptr<Executor> executor;
  };

  void End(std::optional<T> result, std::string exception) {
    std::vector<std::function<void(const Task&)>> continuations;
    {
      std::lock_guard lock(_State->mutex);
      if (_State->ended) return;
      _State->ended = true;
      _State->result = std::move(result);
      _State->exception = std::move(exception);
      continuations.swap(_State->continuations);
    }
    _State->done.notify_all();
    for (auto& fn : continuations) Dispatch(std::move(fn));
  }

  void Dispatch(std::function<void(const Task&)> fn) const {
    Task self = *this;
    // A stopped executor (its database closed) still owes the continuation a call: it runs here,
    // on the thread that ended the task, rather than being dropped or given a thread nobody joins.
    auto run = [self, fn = std::move(fn)] { fn(self); };
    if (!_State->executor || !_State->executor->Post(run)) run();
  }

  std::shared_ptr<State> _State;
};

}  // namespace rtdb
