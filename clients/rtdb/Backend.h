#pragma once
// The seam between the public database classes and an implementation (embedded, REST).
// Implementations complete tasks from their own threads and call listeners on Events().
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "clients/rtdb/Database.h"

namespace rtdb {

struct QuerySpec {
  Path path;
  std::string orderBy;
};

// Receives a listener's events; the backend calls it on its event executor.
using EventSink = std::function<void(const ValueChangedEventArgs&)>;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::shared_ptr<Executor> Events() = 0;
  virtual uint64_t Listen(const QuerySpec& query, EventSink sink) = 0;
  virtual void Unlisten(uint64_t id) = 0;
  virtual void Get(const QuerySpec& query, Task<DataSnapshot> task) = 0;
  // `value` is normalized (null removes).
  virtual void Put(const Path& path, Value value, Task<Done> task) = 0;
  // `children` is in NormalizePatch form.
  virtual void Patch(const Path& path, Value children, Task<Done> task) = 0;
  virtual void Transaction(const Path& path, TransactionStep step, Task<DataSnapshot> task) = 0;
  // Stops and joins every thread (each within EXECUTOR_CLOSE_BOUND); pending tasks fail and
  // listeners get no further calls. Idempotent. Call from the owner, never from a callback.
  virtual void Shutdown() = 0;
};

// A backend that could not be opened: every operation fails with the reason. An empty factory
// means ThreadExecutors().
std::shared_ptr<Backend> MakeFailedBackend(std::string reason, ExecutorFactory executors = {});

// How long closing a backend lets one of its executors finish what was posted before (the
// request under way is cancelled first), before the overrun is logged.
inline constexpr std::chrono::milliseconds EXECUTOR_CLOSE_BOUND{2000};

}  // namespace rtdb
