// The executor seam: the client-thread and the main-loop implementations run posted work in order
// and stop taking it alike; a database's callbacks run wherever its executors say; closing is
// bounded and names what overran.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "clients/rtdb/App.h"
#include "clients/rtdb/Executor.h"
#include "engine/Log.h"
#include "tests/rtdb/TestUtil.h"

namespace rtdb {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

struct Kind {
  const char* name;
  bool mainLoop;
};

class BothExecutors : public ::testing::TestWithParam<Kind> {
 protected:
  std::shared_ptr<Executor> Make() {
    if (!GetParam().mainLoop) return std::make_shared<ThreadExecutor>("rtdb-test");
    return _Loop->MakeExecutor("rtdb-test");
  }
  // Lets the work run: the main loop runs it when pumped, the thread by itself.
  void Settle(Executor& executor) {
    if (GetParam().mainLoop) {
      while (_Loop->Pump() > 0) {
      }
    } else {
      executor.Close(5s);
    }
  }
  std::shared_ptr<MainLoop> _Loop = MainLoop::Create();
};

TEST_P(BothExecutors, RunPostedWorkInOrderAndRefuseItOnceStopped) {
  auto executor = Make();
  std::vector<int> ran;  // touched only by the executor's functions, one at a time
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(executor->Post([&ran, i] { ran.push_back(i); }));
  ASSERT_TRUE(executor->Post([] { throw std::runtime_error("boom"); }));  // logged, not fatal
  ASSERT_TRUE(executor->Post([&] { ran.push_back(executor->IsCurrentThread() ? 1000 : -1); }));
  executor->Stop();
  EXPECT_FALSE(executor->Post([&ran] { ran.push_back(-2); }));
  Settle(*executor);  // what was posted before the stop still runs
  ASSERT_EQ(ran.size(), 201u);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(ran[static_cast<size_t>(i)], i);
  EXPECT_EQ(ran.back(), 1000) << "IsCurrentThread holds inside its own functions";
  EXPECT_FALSE(executor->IsCurrentThread());
}

// The embedded database, its worker and its listeners on either kind: the caller sees the same
// results; on the main loop nothing happens until it is pumped, and all of it on this thread.
TEST_P(BothExecutors, RunTheDatabasesWorkAndCallbacks) {
  TempDir dir;
  Config config{"", "", dir.Path()};
  if (GetParam().mainLoop) config.Executors = _Loop->Executors();
  std::unique_ptr<Database> db = Open(config);

  std::mutex mutex;
  std::vector<std::thread::id> callbackThreads;
  std::vector<Value> seen;
  ListenerHandle handle = db->GetReference("leaderboard")
                              .ValueChanged([&](const Query&, const ValueChangedEventArgs& e) {
                                std::lock_guard lock(mutex);
                                callbackThreads.push_back(std::this_thread::get_id());
                                if (e.Snapshot()) seen.push_back(e.Snapshot()->GetValue());
                              });
  Task<Done> write = db->GetReference("leaderboard/0").SetValueAsync(Value{{"score", 7}});
  std::atomic<bool> continued{false};
  write.ContinueWith([&](const Task<Done>&) {
    std::lock_guard lock(mutex);
    callbackThreads.push_back(std::this_thread::get_id());
    continued = true;
  });
  if (GetParam().mainLoop) {
    EXPECT_FALSE(write.IsCompleted()) << "nothing runs before the main loop pumps";
    for (int i = 0; i < 100 && !(continued && seen.size() >= 2); ++i) _Loop->Pump();
  } else {
    for (int i = 0; i < 500 && !(continued && seen.size() >= 2); ++i)
      std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(continued);
  ASSERT_FALSE(write.IsFaulted()) << write.Exception();
  std::lock_guard lock(mutex);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.back(), Value::array({Value{{"score", 7}}}));
  for (std::thread::id id : callbackThreads) {
    if (GetParam().mainLoop)
      EXPECT_EQ(id, std::this_thread::get_id());
    else
      EXPECT_NE(id, std::this_thread::get_id());
  }
}

INSTANTIATE_TEST_SUITE_P(Executors, BothExecutors,
                         ::testing::Values(Kind{"Thread", false}, Kind{"MainLoop", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainLoopExecutor, PumpRunsWhatWasQueuedBeforeItAndCloseRunsTheRestAtOnce) {
  auto loop = MainLoop::Create();
  auto a = loop->MakeExecutor("a");
  auto b = loop->MakeExecutor("b");
  std::vector<std::string> ran;
  a->Post([&] {
    ran.push_back("a1");
    a->Post([&] { ran.push_back("a2"); });  // next pump: a frame stays bounded
  });
  b->Post([&] { ran.push_back("b1"); });
  EXPECT_EQ(loop->Pump(), 2u);
  EXPECT_EQ(ran, (std::vector<std::string>{"a1", "b1"}));
  b->Post([&] { ran.push_back("b2"); });
  a->Close(0ms);  // runs a's own remaining work now; b's waits for the pump
  EXPECT_EQ(ran, (std::vector<std::string>{"a1", "b1", "a2"}));
  EXPECT_FALSE(a->Post([&] { ran.push_back("late"); }));
  EXPECT_EQ(loop->Pump(), 1u);
  EXPECT_EQ(ran.back(), "b2");
  EXPECT_EQ(loop->Pending(), 0u);
}

TEST(ThreadExecutor, CloseWaitsItsBoundThenNamesTheOverrunAndStillJoins) {
  eng::Log::Clear();
  ThreadExecutor executor("rtdb-slow");
  std::atomic<bool> finished{false};
  executor.Post([&] {
    std::this_thread::sleep_for(300ms);
    finished = true;
  });
  const auto start = std::chrono::steady_clock::now();
  executor.Close(50ms);
  EXPECT_TRUE(finished) << "joined, not left running";
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  EXPECT_TRUE(
      eng::Log::Contains("[threads] rtdb-slow did not stop within 50 ms; waiting for it to end"));
}

// The last owner letting go inside one of the executor's own functions: the thread cannot join
// itself, so it finishes the queue on its own state and the process joins it at the end.
TEST(ThreadExecutor, ReleasedOnItsOwnThreadItFinishesTheQueueAndIsJoinedLast) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran{0};
  {
    auto executor = std::make_shared<ThreadExecutor>("rtdb-self");
    executor->Post([keep = executor, released]() mutable {
      released.wait();
      keep.reset();  // the last owner: the executor is destroyed here, on its own thread
    });
    executor->Post([&ran] { ++ran; });
  }
  release.set_value();
  for (int i = 0; i < 500 && ran == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ran, 1) << "what was queued still ran";
  eng::JoinLeftoverThreads(5s);
}

// A closed database still calls the continuation, on the thread that ends the task (no thread of
// its own), so a continuation added after the close runs before ContinueWith returns.
TEST(ThreadExecutor, ContinuationsOfAClosedDatabaseRunOnTheCallersThread) {
  TempDir dir;
  std::unique_ptr<Database> db = Open(Config{"", "", dir.Path()});
  DatabaseReference ref = db->GetReference("x");
  db.reset();
  Task<Done> write = ref.SetValueAsync(1);
  ASSERT_TRUE(write.IsFaulted());
  std::thread::id ranOn;
  write.ContinueWith([&](const Task<Done>&) { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace rtdb
