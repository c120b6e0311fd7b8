#include "clients/rtdb/Database.h"

#include "clients/rtdb/Backend.h"
#include "engine/Log.h"

namespace rtdb {

ValueChangedEventArgs ValueChangedEventArgs::WithSnapshot(DataSnapshot snapshot) {
  ValueChangedEventArgs e;
  e._Snapshot = std::move(snapshot);
  return e;
}

ValueChangedEventArgs ValueChangedEventArgs::WithError(DatabaseError error) {
  ValueChangedEventArgs e;
  e._Error = std::move(error);
  return e;
}

void ListenerHandle::Remove() {
  if (!_Active || !_Active->exchange(false)) return;
  if (auto backend = _Backend.lock()) backend->Unlisten(_Id);
}

bool ListenerHandle::IsActive() const { return _Active && _Active->load(); }

std::shared_ptr<Executor> Query::Events() const { return _Backend->Events(); }

Query Query::OrderByChild(std::string_view childPath) const {
  Query q = *this;
  std::string why;
  if (childPath != "$key" && childPath != "$value" &&
      (!ParsePath(childPath, &why) || childPath.empty())) {
    if (q._Error.empty()) q._Error = "rtdb: cannot order by \"" + std::string(childPath) + "\"";
  }
  q._OrderBy = std::string(childPath);
  return q;
}

ListenerHandle Query::ValueChanged(ValueListener listener) const {
  ListenerHandle handle;
  handle._Active = std::make_shared<std::atomic<bool>>(true);
  handle._Backend = _Backend;
  auto active = handle._Active;
  Query sender = *this;
  if (!_Error.empty()) {  // the listener gets it, and its owner says it (once)
    DatabaseError error{ErrorCode::Invalid, _Error};
    Events()->Post([active, sender, listener, error] {
      if (active->exchange(false)) listener(sender, ValueChangedEventArgs::WithError(error));
    });
    return handle;
  }
  handle._Id = _Backend->Listen({_Path, _OrderBy},
                                [active, sender, listener](const ValueChangedEventArgs& event) {
                                  if (!active->load()) return;
                                  if (event.Error())
                                    active->store(false);  // an error ends the listener
                                  listener(sender, event);
                                });
  return handle;
}

Task<DataSnapshot> Query::GetValueAsync() const {
  if (!_Error.empty()) return Task<DataSnapshot>::Faulted(Events(), _Error);
  Task<DataSnapshot> task(Events());
  _Backend->Get({_Path, _OrderBy}, task);
  return task;
}

DatabaseReference DatabaseReference::Child(std::string_view path) const {
  std::string why;
  std::optional<Path> rel = ParsePath(path, &why);
  if (!rel) return DatabaseReference(_Backend, _Path, "rtdb: " + why);
  return DatabaseReference(_Backend, _Path.Concat(*rel), _Error);
}

Task<Done> DatabaseReference::SetValueAsync(Value value) const {
  if (!_Error.empty()) return Task<Done>::Faulted(Events(), _Error);
  Value stored;
  std::string why;
  if (!Normalize(value, stored, &why)) {
    return Task<Done>::Faulted(Events(), "rtdb: cannot store at " + PathText() + ": " + why);
  }
  Task<Done> task(Events());
  _Backend->Put(_Path, std::move(stored), task);
  return task;
}

Task<Done> DatabaseReference::UpdateChildrenAsync(Value children) const {
  if (!_Error.empty()) return Task<Done>::Faulted(Events(), _Error);
  Value patch;
  std::string why;
  if (!NormalizePatch(children, patch, &why)) {
    return Task<Done>::Faulted(Events(), "rtdb: cannot update " + PathText() + ": " + why);
  }
  Task<Done> task(Events());
  _Backend->Patch(_Path, std::move(patch), task);
  return task;
}

Task<Done> DatabaseReference::RemoveValueAsync() const { return SetValueAsync(nullptr); }

Task<DataSnapshot> DatabaseReference::RunTransaction(TransactionStep step) const {
  if (!_Error.empty()) return Task<DataSnapshot>::Faulted(Events(), _Error);
  Task<DataSnapshot> task(Events());
  _Backend->Transaction(_Path, std::move(step), task);
  return task;
}

Database::Database(std::shared_ptr<Backend> backend) : _Backend(std::move(backend)) {}

Database::~Database() { _Backend->Shutdown(); }

DatabaseReference Database::RootReference() const {
  return DatabaseReference(_Backend, Path(), "");
}

DatabaseReference Database::GetReference(std::string_view path) const {
  return RootReference().Child(path);
}

std::shared_ptr<Executor> Database::Events() const { return _Backend->Events(); }

namespace {

class FailedBackend : public Backend {
 public:
  FailedBackend(std::string reason, const ExecutorFactory& executors)
      : _Reason(std::move(reason)), _Events(executors("rtdb-failed")) {}
  ~FailedBackend() override { Shutdown(); }
  std::shared_ptr<Executor> Events() override { return _Events; }
  uint64_t Listen(const QuerySpec&, EventSink sink) override {
    DatabaseError error{ErrorCode::Unavailable, _Reason};
    _Events->Post([sink, error] { sink(ValueChangedEventArgs::WithError(error)); });
    return 0;
  }
  void Unlisten(uint64_t) override {}
  void Get(const QuerySpec&, Task<DataSnapshot> task) override { task.Fail(_Reason); }
  void Put(const Path&, Value, Task<Done> task) override { task.Fail(_Reason); }
  void Patch(const Path&, Value, Task<Done> task) override { task.Fail(_Reason); }
  void Transaction(const Path&, TransactionStep, Task<DataSnapshot> task) override {
    task.Fail(_Reason);
  }
  void Shutdown() override {
    if (!_Events->IsCurrentThread())
      _Events->Close(EXECUTOR_CLOSE_BOUND);
    else
      _Events->Stop();
  }

 private:
  std::string _Reason;
  std::shared_ptr<Executor> _Events;
};

}  // namespace

std::shared_ptr<Backend> MakeFailedBackend(std::string reason, ExecutorFactory executors) {
  if (!executors) executors = ThreadExecutors();
  return std::make_shared<FailedBackend>(std::move(reason), executors);
}

}  // namespace rtdb
