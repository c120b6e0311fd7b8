#include "clients/rtdb/Executor.h"

#include <exception>

#include "engine/Log.h"

namespace rtdb {

Executor::Executor(std::string name) : _Shared(std::make_shared<Shared>()) {
  (void)name;
  _Thread = std::thread(&Executor::Run, _Shared);
}

Executor::~Executor() {
  Stop();
  if (_Thread.get_id() == std::this_thread::get_id()) {
    _Thread.detach();
  } else if (_Thread.joinable()) {
    _Thread.join();
  }
}

bool Executor::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(_Shared->mutex);
    if (_Shared->stopping) return false;
    _Shared->queue.push_back(std::move(fn));
  }
  _Shared->wake.notify_one();
  return true;
}

void Executor::Stop() {
  {
    std::lock_guard lock(_Shared->mutex);
    _Shared->stopping = true;
  }
  _Shared->wake.notify_all();
}

bool Executor::IsCurrentThread() const { return _Thread.get_id() == std::this_thread::get_id(); }

void Executor::Run(std::shared_ptr<Shared> shared) {
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
      if (shared->queue.empty()) return;
      fn = std::move(shared->queue.front());
      shared->queue.pop_front();
    }
    // A callback that throws must not take the client thread (and the process) down with it.
    // (A build without exceptions, the browser's, has nothing to catch.)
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
}

}  // namespace rtdb
