// Owned threads: a stop request wakes a waiting body through its owner's wake, an overrun is named
// in the log and still joined, and destroying a running thread's owner is caught in a debug build.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "engine/Log.h"
#include "engine/Thread.h"

namespace {

using namespace std::chrono_literals;

TEST(OwnedThread, StopWakesAWaitingBodyAndAnOverrunIsNamedThenJoined) {
  eng::Log::Clear();
  std::mutex mutex;
  std::condition_variable wake;
  eng::OwnedThread waiter;
  waiter.Start(
      "test waiter",
      [&](eng::StopToken stop) {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stop.StopRequested(); });
      },
      [&] {
        std::lock_guard lock(mutex);
        wake.notify_all();
      });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(waiter.Stop(5s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the stop request woke the wait";
  EXPECT_FALSE(waiter.Joinable());

  std::atomic<bool> finished{false};
  eng::OwnedThread slow;
  slow.Start("test sleeper", [&](eng::StopToken) {
    std::this_thread::sleep_for(200ms);  // does not look at its token
    finished = true;
  });
  EXPECT_FALSE(slow.Stop(20ms));
  EXPECT_TRUE(finished) << "joined after the bound, never left running";
  EXPECT_TRUE(eng::Log::Contains(
      "[threads] test sleeper did not stop within 20 ms; waiting for it to end"));
}

#ifndef NDEBUG
TEST(OwnedThreadDeathTest, DestroyingARunningThreadsOwnerAsserts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        eng::OwnedThread t;
        t.Start("forgotten", [](eng::StopToken stop) {
          while (!stop.StopRequested()) std::this_thread::sleep_for(1ms);
        });
      },
      "call Stop\\(bound\\) in the owner's shutdown");
}
#endif

}  // namespace
