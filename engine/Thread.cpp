#include "engine/Thread.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "engine/Log.h"

namespace eng {
namespace {

struct Leftover {
  std::string name;
  std::shared_ptr<void> done;  // the thread's OwnedThread::Done
  std::jthread thread;
};

struct Leftovers {
  std::mutex mutex;
  std::vector<Leftover> threads;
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
    std::lock_guard lock(TheLeftovers().mutex);
    TheLeftovers().threads.push_back({_Name, _Done, std::move(_Thread)});
    return;
  }
  assert(Finished() &&
         "a running thread's owner was destroyed: call Stop(bound) in the owner's shutdown");
  Stop(std::chrono::seconds(2));
}

void OwnedThread::Start(std::string name, std::function<void(std::stop_token)> body) {
  assert(!_Thread.joinable() && "OwnedThread started twice: Stop it before starting it again");
  _Name = std::move(name);
  _Done = std::make_shared<Done>();
  _Thread = std::jthread([done = _Done, body = std::move(body)](std::stop_token token) {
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
  _Thread.request_stop();
  const bool inTime =
      WaitUntilFinished(_Done, _Name, std::chrono::steady_clock::now() + bound, bound);
  _Thread.join();
  return inTime;
}

bool OwnedThread::WaitUntilFinished(const std::shared_ptr<void>& doneAny, const std::string& name,
                                    std::chrono::steady_clock::time_point deadline,
                                    std::chrono::milliseconds bound) {
  auto* done = static_cast<Done*>(doneAny.get());
  if (!done) return true;
  std::unique_lock lock(done->mutex);
  if (done->cv.wait_until(lock, deadline, [&] { return done->finished; })) return true;
  Log::Error("[threads] " + name + " did not stop within " + std::to_string(bound.count()) +
             " ms; waiting for it to end");
  return false;
}

void JoinLeftoverThreads(std::chrono::milliseconds bound) {
  std::vector<Leftover> threads;
  {
    std::lock_guard lock(TheLeftovers().mutex);
    threads.swap(TheLeftovers().threads);
  }
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (Leftover& t : threads) {
    t.thread.request_stop();
    OwnedThread::WaitUntilFinished(t.done, t.name, deadline, bound);
    t.thread.join();
  }
}

}  // namespace eng
