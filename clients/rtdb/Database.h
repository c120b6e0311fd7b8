#pragma once
// The real-time database as the game sees it: a JSON tree reached through references by path,
// queries ordered by a child, value listeners and transactions. Callbacks and continuations run on
// the database's own client thread, one at a time; marshal to the main thread before touching UI.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "clients/rtdb/Snapshot.h"
#include "clients/rtdb/Task.h"
#include "rtdb/Path.h"

namespace rtdb {

class Backend;

enum class ErrorCode {
  Disconnected,      // the database could not be reached
  PermissionDenied,  // the server refused the access token or the location
  Cancelled,         // the server cancelled the listener
  Protocol,          // the server's answer was malformed or too large
  Invalid,           // a bad path or value from the caller
  Closed,            // the database has been closed
  Unavailable,       // the database could not be opened
};

struct DatabaseError {
  ErrorCode code = ErrorCode::Disconnected;
  std::string message;
};

// One call of a value listener: either an error or a snapshot (of the query's location; absent
// when the listener ended without one).
class ValueChangedEventArgs {
 public:
  static ValueChangedEventArgs WithSnapshot(DataSnapshot snapshot);
  static ValueChangedEventArgs WithError(DatabaseError error);
  const DatabaseError* Error() const { return _Error ? &*_Error : nullptr; }
  const DataSnapshot* Snapshot() const { return _Snapshot ? &*_Snapshot : nullptr; }

 private:
  std::optional<DatabaseError> _Error;
  std::optional<DataSnapshot> _Snapshot;
};

class Query;
// Called once with the current value, then after every change, on the database's client thread.
// After an error call the listener is finished and is not called again. The client does not log
// the error itself: the listener is where it is said.
using ValueListener = std::function<void(const Query& sender, const ValueChangedEventArgs& event)>;

// Identifies a listener. Dropping the handle keeps the listener; Remove ends it: no call starts
// after Remove returns (a call already running on the client thread finishes).
class ListenerHandle {
 public:
  ListenerHandle() = default;
  void Remove();
  bool IsActive() const;

 private:
  friend class Query;
  std::weak_ptr<Backend> _Backend;
  uint64_t _Id = 0;
  std::shared_ptr<std::atomic<bool>> _Active;
};

class Query {
 public:
  // The location's children ordered by the value of `childPath` (then by key) in snapshots.
  Query OrderByChild(std::string_view childPath) const;
  ListenerHandle ValueChanged(ValueListener listener) const;
  Task<DataSnapshot> GetValueAsync() const;

  // "/a/b".
  std::string PathText() const { return _Path.ToString(); }
  const std::string& OrderBy() const { return _OrderBy; }
  bool IsValid() const { return _Error.empty(); }

 protected:
  friend class Database;
  Query(std::shared_ptr<Backend> backend, Path path, std::string error)
      : _Backend(std::move(backend)), _Path(std::move(path)), _Error(std::move(error)) {}
  std::shared_ptr<Executor> Events() const;

  std::shared_ptr<Backend> _Backend;
  Path _Path;
  std::string _OrderBy;
  std::string _Error;  // a bad path: every operation fails with it
};

class DatabaseReference : public Query {
 public:
  // The location below this one at a key or a path ("a/b").
  DatabaseReference Child(std::string_view path) const;
  // The last key; "" at the root.
  std::string Key() const { return _Path.IsRoot() ? "" : _Path.keys.back(); }

  // Replaces the value (null removes it; arrays are stored keyed by position).
  Task<Done> SetValueAsync(Value value) const;
  // Writes several children at once; keys may be paths, null values remove.
  Task<Done> UpdateChildrenAsync(Value children) const;
  Task<Done> RemoveValueAsync() const;
  // Runs `step` on the current value and writes its answer if the node has not changed meanwhile;
  // otherwise runs it again on the newer value, up to 25 times. Ends with the committed value, or
  // with an exception text (aborted by the step, the step failed, too many attempts, unreachable).
  Task<DataSnapshot> RunTransaction(TransactionStep step) const;

 private:
  friend class Database;
  using Query::Query;
};

class Database {
 public:
  explicit Database(std::shared_ptr<Backend> backend);
  // Ends listeners and fails pending tasks with "closed"; references that outlive it fail likewise.
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  DatabaseReference RootReference() const;
  // A reference by path ("leaderboard", "a/b"); an invalid path gives a reference whose operations
  // fail with the reason.
  DatabaseReference GetReference(std::string_view path) const;
  // The client thread that runs this database's callbacks.
  std::shared_ptr<Executor> Events() const;

 private:
  std::shared_ptr<Backend> _Backend;
};

}  // namespace rtdb
