// The desktop reachability monitor: forced answers, and the background check following the
// machine's interfaces without the caller ever waiting for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/Reachability.h"

namespace {

using namespace std::chrono_literals;

bool WaitFor(const ReachabilityMonitor& m, eng::Reachability want) {
  for (int i = 0; i < 400; ++i) {
    if (m.Get() == want) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(Reachability, SettingsForceEitherAnswerWithoutProbing) {
  std::atomic<int> probes{0};
  auto probe = [&probes] {
    ++probes;
    return true;
  };
  ReachabilityMonitor local(ReachabilityMode::Local, 1ms, probe);
  ReachabilityMonitor none(ReachabilityMode::None, 1ms, probe);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(local.Get(), eng::Reachability::ViaLocalNetwork);
  EXPECT_EQ(none.Get(), eng::Reachability::NotReachable);
  EXPECT_EQ(probes.load(), 0);
}

TEST(Reachability, AutoFollowsTheInterfacesInTheBackground) {
  std::atomic<bool> up{false};
  ReachabilityMonitor m(ReachabilityMode::Auto, 5ms, [&up] { return up.load(); });
  EXPECT_EQ(m.Get(), eng::Reachability::NotReachable) << "checked once at construction";
  up = true;
  EXPECT_TRUE(WaitFor(m, eng::Reachability::ViaLocalNetwork));
  up = false;
  EXPECT_TRUE(WaitFor(m, eng::Reachability::NotReachable));
}

TEST(Reachability, AskingNeverWaitsForASlowCheck) {
  ReachabilityMonitor m(ReachabilityMode::Auto, 1ms, [] {
    std::this_thread::sleep_for(50ms);
    return true;
  });
  std::this_thread::sleep_for(5ms);  // a check is now under way
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) (void)m.Get();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20ms);
}

TEST(Reachability, RealProbeAnswersOnThisMachine) {
  // Whatever the machine has, the probe answers and the monitor stops promptly.
  const auto start = std::chrono::steady_clock::now();
  {
    ReachabilityMonitor m(ReachabilityMode::Auto);
    (void)m.Get();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
