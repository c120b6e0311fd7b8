// rtdb-bench: on the embedded database and through tazuline-db on loopback, measures
//  - the PUT round trip (the baseline),
//  - listener fan-out: a write on one client until another client's listener has it,
//  - transaction commits per second with 1, 4 and 16 contending clients on one counter,
// and checks the bars: fan-out median <= 5 ms and <= 3x the PUT round trip; with 16 clients no
// committed increment lost and at least 30% of one client's commit rate.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/rtdb/Stats.h"
#include "clients/rtdb/App.h"
#include "engine/Log.h"
#include "game/services/AddScoreTransaction.h"
#include "tests/rtdb/TestUtil.h"

namespace {

using rtdb::Value;
using rtdb::bench::Clock;
using rtdb::bench::Ms;
using rtdb::bench::Stats;
using rtdb::bench::Summarise;

bool Wait(const auto& task) { return task.Wait(std::chrono::seconds(30)) && !task.IsFaulted(); }

Stats PutRoundTrip(rtdb::Database& db, int count) {
  std::vector<double> samples;
  auto ref = db.GetReference("bench/put");
  for (int i = 0; i < count; ++i) {
    auto start = Clock::now();
    if (!Wait(ref.SetValueAsync(i))) return {};
    samples.push_back(Ms(Clock::now() - start));
  }
  return Summarise(samples);
}

// A write (or an AddScore-like transaction) on `writer` until `reader`'s listener has it.
Stats FanOut(rtdb::Database& writer, rtdb::Database& reader, int count, bool transaction) {
  std::mutex mutex;
  std::condition_variable arrived;
  int64_t latest = -1;
  Clock::time_point at;
  const char* path = transaction ? "bench/board" : "bench/fanout";
  auto handle = reader.GetReference(path).ValueChanged(
      [&](const rtdb::Query&, const rtdb::ValueChangedEventArgs& e) {
        if (!e.Snapshot()) return;
        Value v = e.Snapshot()->GetValue();
        int64_t seen = -1;
        if (transaction && v.is_array()) {
          for (const Value& entry : v) {
            if (entry.is_object()) seen = std::max<int64_t>(seen, entry["score"].get<int64_t>());
          }
        } else if (v.is_number_integer()) {
          seen = v.get<int64_t>();
        }
        std::lock_guard lock(mutex);
        latest = seen;
        at = Clock::now();
        arrived.notify_all();
      });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the initial value
  std::vector<double> samples;
  auto ref = writer.GetReference(path);
  for (int i = 1; i <= count; ++i) {
    auto start = Clock::now();
    if (transaction) {
      ref.RunTransaction([i](const rtdb::MutableData& current) {
        return AddScoreTransaction(current, "p" + std::to_string(i), i, "Anonymous").result;
      });
    } else {
      ref.SetValueAsync(i);
    }
    std::unique_lock lock(mutex);
    if (!arrived.wait_for(lock, std::chrono::seconds(10), [&] { return latest >= i; })) break;
    samples.push_back(Ms(at - start));
  }
  handle.Remove();
  return Summarise(samples);
}

struct Commits {
  double perSecond = 0;
  int64_t committed = 0, stored = 0, failed = 0;
};

Commits CommitRate(std::vector<std::unique_ptr<rtdb::Database>>& clients, int n, double seconds,
                   const std::string& path) {
  auto counter = clients[0]->GetReference(path);
  Wait(counter.SetValueAsync(0));
  std::atomic<int64_t> committed{0}, failed{0};
  std::vector<std::thread> threads;
  auto start = Clock::now();
  auto end = start + std::chrono::duration<double>(seconds);
  for (int c = 0; c < n; ++c) {
    threads.emplace_back([&, c] {
      auto ref = clients[c]->GetReference(path);
      while (Clock::now() < end) {
        auto task = ref.RunTransaction([](const rtdb::MutableData& d) {
          return rtdb::TransactionResult::Success((d.Exists() ? d.GetValue().get<int64_t>() : 0) +
                                                  1);
        });
        if (Wait(task)) {
          ++committed;
        } else {
          ++failed;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  auto read = counter.GetValueAsync();
  Commits out;
  out.committed = committed;
  out.failed = failed;
  out.perSecond = committed / elapsed;
  if (read.Wait(std::chrono::seconds(30)) && read.Result()) {
    out.stored = read.Result()->GetValue().get<int64_t>();
  }
  return out;
}

bool RunOne(const char* label, const std::function<std::unique_ptr<rtdb::Database>()>& open) {
  std::vector<std::unique_ptr<rtdb::Database>> clients;
  for (int i = 0; i < 16; ++i) clients.push_back(open());
  Stats put = PutRoundTrip(*clients[0], 400);
  Stats fan = FanOut(*clients[0], *clients[1], 300, false);
  Stats fanTx = FanOut(*clients[0], *clients[1], 200, true);
  std::printf("%s\n", label);
  std::printf("  PUT round trip           median %7.3f ms  p90 %7.3f ms\n", put.median, put.p90);
  std::printf("  fan-out, write           median %7.3f ms  p90 %7.3f ms  (%.2fx PUT)\n", fan.median,
              fan.p90, put.median > 0 ? fan.median / put.median : 0);
  std::printf("  fan-out, AddScore tx     median %7.3f ms  p90 %7.3f ms\n", fanTx.median,
              fanTx.p90);
  bool ok = fan.median > 0 && fan.median <= 5.0 && fan.median <= 3 * put.median;
  double single = 0;
  for (int n : {1, 4, 16}) {
    Commits c = CommitRate(clients, n, 2.0, "bench/counter" + std::to_string(n));
    if (n == 1) single = c.perSecond;
    bool intact = c.stored == c.committed;
    std::printf(
        "  %2d client(s): %9.0f commits/s  (%5.1f%% of 1)  committed %lld, stored %lld%s, "
        "gave up %lld\n",
        n, c.perSecond, single > 0 ? 100 * c.perSecond / single : 0,
        static_cast<long long>(c.committed), static_cast<long long>(c.stored),
        intact ? "" : " LOST", static_cast<long long>(c.failed));
    ok = ok && intact;
    if (n == 16) ok = ok && c.perSecond >= 0.3 * single;
  }
  std::printf("  bar: %s\n", ok ? "met" : "MISSED");
  return ok;
}

}  // namespace

int main() {
  eng::Log::SetStderr(false);
  bool ok = true;
  {
    rtdb::test::TempDir dir;
    ok = RunOne("embedded database",
                [&] {
                  return rtdb::Open(rtdb::Config{"", "", dir.Path()});
                }) &&
         ok;
  }
  {
    rtdb::test::TempDir dir;
    rtdb::test::ServerProcess server;
    if (!server.Start({"--port", "0", "--data-dir", dir.Path()})) {
      std::fprintf(stderr, "rtdb-bench: tazuline-db did not start\n");
      return 1;
    }
    ok = RunOne(("tazuline-db at " + server.Url()).c_str(),
                [&] {
                  return rtdb::Open(rtdb::Config{server.Url(), "", ""});
                }) &&
         ok;
  }
  return ok ? 0 : 1;
}
