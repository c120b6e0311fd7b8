#include "clients/rtdb/Executor.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <vector>

#include "engine/Log.h"

namespace rtdb {
namespace {

// A callback that throws must not take the client thread (and the process) down with it.
// (A build without exceptions, the browser's, has nothing to catch.)
void RunGuarded(const std::function<void()>& fn) {
#if __cpp_exceptions
  try {
    fn();
  } catch (const std::exception& e) {
    eng::Log::Error(std::string("rtdb: a callback threw: ") + e.what());
  } catch (...) {
    eng::Log::Error("rtdb: a callback threw");
  }
#else
  fn();
#endif
}

}  // namespace

// --- ThreadExecutor ------------------------------------------------------------------------------

ThreadExecutor::ThreadExecutor(std::string name) : _State(std::make_shared<State>()) {
  _Thread.Start(std::move(name), [state = _State](eng::StopToken) { Run(*state); });
}

ThreadExecutor::~ThreadExecutor() {
  // The owner normally closed it already; one let go on its own thread is handed over by the
  // OwnedThread (it cannot join itself).
  if (!IsCurrentThread())
    Close(std::chrono::seconds(2));
  else
    Stop();
}

bool ThreadExecutor::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(_State->mutex);
    if (_State->stopping) return false;
    _State->queue.push_back(std::move(fn));
  }
  _State->wake.notify_one();
  return true;
}

void ThreadExecutor::Stop() {
  {
    std::lock_guard lock(_State->mutex);
    _State->stopping = true;
  }
  _State->wake.notify_all();
}

void ThreadExecutor::Close(std::chrono::milliseconds bound) {
  assert(!IsCurrentThread() && "an executor cannot close itself: close it from its owner");
  Stop();
  _Thread.Stop(bound);
}

void ThreadExecutor::Run(State& state) {
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock lock(state.mutex);
      state.wake.wait(lock, [&] { return state.stopping || !state.queue.empty(); });
      if (state.queue.empty()) return;
      fn = std::move(state.queue.front());
      state.queue.pop_front();
    }
    RunGuarded(fn);
  }
}

ExecutorFactory ThreadExecutors() {
  return [](const std::string& name) -> std::shared_ptr<Executor> {
    return std::make_shared<ThreadExecutor>(name);
  };
}

// --- MainLoop ------------------------------------------------------------------------------------

class MainLoopExecutor final : public Executor {
 public:
  MainLoopExecutor(std::shared_ptr<MainLoop> loop, std::string name)
      : _Loop(std::move(loop)), _Name(std::move(name)) {}
  ~MainLoopExecutor() override { Stop(); }

  bool Post(std::function<void()> fn) override {
    {
      std::lock_guard lock(_Mutex);
      if (_Stopping) return false;
    }
    return _Loop->Enqueue(this, std::move(fn));
  }
  void Stop() override {
    std::lock_guard lock(_Mutex);
    _Stopping = true;
  }
  void Close(std::chrono::milliseconds) override {
    assert(!IsCurrentThread() && "an executor cannot close itself: close it from its owner");
    Stop();
    _Loop->RunOwned(this);  // what was posted before still runs, now
  }
  bool IsCurrentThread() const override {
    std::lock_guard lock(_Loop->_Mutex);
    return _Loop->_Running == this;
  }

 private:
  std::shared_ptr<MainLoop> _Loop;
  std::string _Name;
  std::mutex _Mutex;
  bool _Stopping = false;
};

std::shared_ptr<MainLoop> MainLoop::Create() { return std::shared_ptr<MainLoop>(new MainLoop()); }

std::shared_ptr<Executor> MainLoop::MakeExecutor(const std::string& name) {
  return std::make_shared<MainLoopExecutor>(shared_from_this(), name);
}

ExecutorFactory MainLoop::Executors() {
  std::weak_ptr<MainLoop> weak = weak_from_this();
  return [weak](const std::string& name) -> std::shared_ptr<Executor> {
    std::shared_ptr<MainLoop> loop = weak.lock();
    assert(loop && "the main loop was destroyed before the database it runs");
    return loop->MakeExecutor(name);
  };
}

bool MainLoop::Enqueue(const void* owner, std::function<void()> fn) {
  std::lock_guard lock(_Mutex);
  _Queue.push_back({owner, _NextSeq++, std::move(fn)});
  return true;
}

void MainLoop::RunItem(Item& item) {
  const void* outer;
  {
    std::lock_guard lock(_Mutex);
    outer = _Running;
    _Running = item.owner;
  }
  RunGuarded(item.fn);
  std::lock_guard lock(_Mutex);
  _Running = outer;
}

size_t MainLoop::Pump() {
  uint64_t limit;
  {
    std::lock_guard lock(_Mutex);
    limit = _NextSeq;
  }
  size_t ran = 0;
  for (;;) {
    Item item;
    {
      std::lock_guard lock(_Mutex);
      // One at a time from the queue itself: a Close during the pump takes its executor's items
      // out, and they must not run after it.
      if (_Queue.empty() || _Queue.front().seq >= limit) return ran;
      item = std::move(_Queue.front());
      _Queue.pop_front();
    }
    RunItem(item);
    ++ran;
  }
}

void MainLoop::RunOwned(const void* owner) {
  for (;;) {
    Item item;
    {
      std::lock_guard lock(_Mutex);
      auto it = std::find_if(_Queue.begin(), _Queue.end(),
                             [&](const Item& i) { return i.owner == owner; });
      if (it == _Queue.end()) return;
      item = std::move(*it);
      _Queue.erase(it);
    }
    RunItem(item);
  }
}

size_t MainLoop::Pending() const {
  std::lock_guard lock(_Mutex);
  return _Queue.size();
}

}  // namespace rtdb
