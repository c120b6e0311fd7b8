#pragma once
// A thread with one owner. The owner starts it, and stops and joins it in its own shutdown with
// Stop(bound): a stop request (the body sees it on its StopToken; the owner's `wake`, given at
// Start, rouses a body that waits), then a wait of at most `bound`. A thread still running after
// the bound is logged as an error by name and then still joined: a thread left running into the
// exit handlers frees memory under its own feet. Nothing is ever detached.
//
// Destroying the owner while the thread runs is a bug in the owner: a debug build asserts. A thread
// whose last owner lets go on that same thread (it cannot join itself) hands itself to the
// process's leftovers, which the orderly shutdown joins last (JoinLeftoverThreads).
//
// Plain std::thread underneath (the browser's standard library has no std::jthread); the browser
// build starts no thread at all.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace eng {

// What a body reads to know it has been asked to stop.
class StopToken {
 public:
  bool StopRequested() const { return _Requested && _Requested->load(); }

 private:
  friend class OwnedThread;
  std::shared_ptr<std::atomic<bool>> _Requested;
};

class OwnedThread {
 public:
  OwnedThread() = default;
  ~OwnedThread();
  OwnedThread(const OwnedThread&) = delete;
  OwnedThread& operator=(const OwnedThread&) = delete;

  // Starts `body` on a new thread; `name` is what the shutdown's log lines call it. `wake` runs on
  // the stopping thread right after the stop request: it notifies whatever the body waits on
  // (under that wait's mutex, so the notification cannot fall between a check and the wait).
  void Start(std::string name, std::function<void(StopToken)> body,
             std::function<void()> wake = nullptr);
  // Asks the thread to stop, waits at most `bound` for it to end, then joins it. True when it ended
  // within the bound (or never ran). Call from any thread but this one.
  bool Stop(std::chrono::milliseconds bound);
  // Started and not yet joined.
  bool Joinable() const { return _Thread.joinable(); }
  // The body has returned (the thread may still need its join).
  bool Finished() const;
  bool IsCurrentThread() const { return _Thread.get_id() == std::this_thread::get_id(); }
  const std::string& Name() const { return _Name; }

 private:
  friend void JoinLeftoverThreads(std::chrono::milliseconds bound);
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
  };
  // Waits until the body has returned or `deadline`; an overrun is logged by name and `bound`.
  static bool WaitUntilFinished(const std::shared_ptr<Done>& done, const std::string& name,
                                std::chrono::steady_clock::time_point deadline,
                                std::chrono::milliseconds bound);

  std::string _Name;
  std::shared_ptr<Done> _Done;  // shared with the thread, which marks it when its body returns
  StopToken _Token;
  std::function<void()> _Wake;
  std::thread _Thread;
};

// Joins the threads that had to be handed over because their owner let go on them; each gets
// `bound`, then an error line naming it, then its join. The last step of the orderly shutdown.
void JoinLeftoverThreads(std::chrono::milliseconds bound);

}  // namespace eng
