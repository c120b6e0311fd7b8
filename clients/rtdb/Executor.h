#pragma once
// Where the database client runs its work and its callbacks: posted functions run one at a time,
// in posting order. Listener calls and task continuations of one database run on its event
// executor, so they never overlap each other.
//
// Two implementations behind one seam: ThreadExecutor (desktop) runs them on a thread of its own;
// a MainLoop's executors (the browser, which has no threads) run them when the main loop pumps.
// Backends take their executors from an ExecutorFactory; the game's code sees neither.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/Thread.h"

namespace rtdb {

class Executor {
 public:
  virtual ~Executor() = default;
  // False, and `fn` is dropped, once the executor stops taking work.
  virtual bool Post(std::function<void()> fn) = 0;
  // Stops taking work; what was posted before still runs.
  virtual void Stop() = 0;
  // Stops taking work and lets what was posted before run for at most `bound`; then nothing of
  // this executor runs any more (its thread is joined; an overrun is logged by name). Call from
  // the owner, never from a function this executor runs.
  virtual void Close(std::chrono::milliseconds bound) = 0;
  // True inside a function this executor runs.
  virtual bool IsCurrentThread() const = 0;
};

using ExecutorFactory = std::function<std::shared_ptr<Executor>(const std::string& name)>;

// One client thread per executor. The owner closes it; destroying it unclosed closes it.
class ThreadExecutor final : public Executor {
 public:
  explicit ThreadExecutor(std::string name);
  ~ThreadExecutor() override;
  ThreadExecutor(const ThreadExecutor&) = delete;
  ThreadExecutor& operator=(const ThreadExecutor&) = delete;

  bool Post(std::function<void()> fn) override;
  void Stop() override;
  void Close(std::chrono::milliseconds bound) override;
  bool IsCurrentThread() const override { return _Thread.IsCurrentThread(); }

 private:
  // Shared with the thread: an executor whose last owner let go on its own thread is gone while
  // that thread still finishes the queue.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
  };
  static void Run(State& state);

  std::shared_ptr<State> _State;
  eng::OwnedThread _Thread;
};

// The desktop default: a ThreadExecutor per name.
ExecutorFactory ThreadExecutors();

// Posted functions of its executors wait until the main loop calls Pump; no thread is started.
// Pump runs what was posted before the call, so work posted by a callback runs on the next pump
// and a frame stays bounded. Never Wait on a task whose executor is a main loop's: it would
// never end, since the waiting loop is the one that runs it.
class MainLoop : public std::enable_shared_from_this<MainLoop> {
 public:
  static std::shared_ptr<MainLoop> Create();
  // An executor whose functions run on this loop.
  std::shared_ptr<Executor> MakeExecutor(const std::string& name);
  ExecutorFactory Executors();
  // Runs the functions queued so far; the count run.
  size_t Pump();
  size_t Pending() const;

 private:
  friend class MainLoopExecutor;
  struct Item {
    const void* owner = nullptr;  // the executor that posted it
    uint64_t seq = 0;
    std::function<void()> fn;
  };
  MainLoop() = default;
  bool Enqueue(const void* owner, std::function<void()> fn);
  // Runs (now, in order) the queued functions of `owner`.
  void RunOwned(const void* owner);
  void RunItem(Item& item);

  mutable std::mutex _Mutex;
  std::deque<Item> _Queue;
  uint64_t _NextSeq = 0;
  const void* _Running = nullptr;  // the executor whose function runs now
};

}  // namespace rtdb
