#include "engine/Thread.h"

#include <cassert>
#include <vector>

#include "engine/Log.h"

namespace eng {

struct LeftoverThread {
  std::string name;
  std::shared_ptr<void> done;  // the thread's OwnedThread::Done
  StopToken token;
  std::thread thread;
};

namespace {

struct Leftovers {
  std::mutex mutex;
  std::vector<LeftoverThread> threads;
};

Leftovers& TheLeftovers() {
  static Leftovers* leftovers = new Leftovers();  // joined by the orderly shutdown, never freed
  return *leftovers;
}

}  // namespace

OwnedThread::~OwnedThread() {
  if (!_Thread.joinable()) return;
  if (IsCurrentThread()) {
    // The owner let go on this very thread: it cannot join itself, so the process joins it.
    _Token._Requested->store(true);
    std::lock_guard lock(TheLeftovers().mutex);
    TheLeftovers().threads.push_back({_Name, _Done, _Token, std::move(_Thread)});
    return;
  }
  assert(Finished() &&
         "a running thread's owner was destroyed: call Stop(bound) in the owner's shutdown");
  Stop(std::chrono::seconds(2));
}

void OwnedThread::Start(std::string name, std::function<void(StopToken)> body,
                        std::function<void()> wake) {
  assert(!_Thread.joinable() && "OwnedThread started twice: Stop it before starting it again");
  _Name = std::move(name);
  _Done = std::make_shared<Done>();
  _Token._Requested = std::make_shared<std::atomic<bool>>(false);
  _Wake = std::move(wake);
  _Thread = std::thread([done = _Done, token = _Token, body = std::move(body)] {
    body(token);
    {
      std::lock_guard lock(done->mutex);
      done->finished = true;
    }
    done->cv.notify_all();
  });
}

bool OwnedThread::Finished() const {
  if (!_Done) return true;
  std::lock_guard lock(_Done->mutex);
  return _Done->finished;
}

bool OwnedThread::Stop(std::chrono::milliseconds bound) {
  if (!_Thread.joinable()) return true;
  assert(!IsCurrentThread() && "a thread cannot stop and join itself: stop it from its owner");
  _Token._Requested->store(true);
  if (_Wake) _Wake();
  const bool inTime =
      WaitUntilFinished(_Done, _Name, std::chrono::steady_clock::now() + bound, bound);
  _Thread.join();
  return inTime;
}

bool OwnedThread::WaitUntilFinished(const std::shared_ptr<Done>& done, const std::string& name,
                                    std::chrono::steady_clock::time_point deadline,
                                    std::chrono::milliseconds bound) {
  if (!done) return true;
  std::unique_lock lock(done->mutex);
  if (done->cv.wait_until(lock, deadline, [&] { return done->finished; })) return true;
  Log::Error("[threads] " + name + " did not stop within " + std::to_string(bound.count()) +
             " ms; waiting for it to end");
  return false;
}

void JoinLeftoverThreads(std::chrono::milliseconds bound) {
  std::vector<LeftoverThread> threads;
  {
    std::lock_guard lock(TheLeftovers().mutex);
    threads.swap(TheLeftovers().threads);
  }
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (LeftoverThread& t : threads) {
    OwnedThread::WaitUntilFinished(std::static_pointer_cast<OwnedThread::Done>(t.done), t.name,
                                   deadline, bound);
    t.thread.join();
  }
}

}  // namespace eng
