#pragma once
// A client thread: runs posted functions one at a time, in posting order. Listener calls and task
// continuations of one database run on its event executor, so they never overlap each other.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rtdb {

class Executor {
 public:
  explicit Executor(std::string name);
  // Runs what was posted before, then stops. When the last owner lets go on the executor's own
  // thread (a continuation holding it), the thread is detached and ends by itself.
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // False, and `fn` is dropped, after Stop.
  bool Post(std::function<void()> fn);
  // Stops taking work; what was posted before still runs.
  void Stop();
  bool IsCurrentThread() const;

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
  };
  static void Run(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> _Shared;
  std::thread _Thread;
};

}  // namespace rtdb
