#pragma once
// Desktop internet reachability for the platform hook: "local network" while a network interface
// other than loopback is up, "not reachable" otherwise. A background thread re-checks every few
// seconds, so asking never blocks a frame. The settings can force either answer. The monitor owns
// its thread: Stop (or the destructor) ends it within STOP_BOUND.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/ReachabilityMode.h"
#include "engine/Platform.h"
#include "engine/Thread.h"

class ReachabilityMonitor {
 public:
  using Probe = std::function<bool()>;  // true: a non-loopback interface is up

  // Auto checks once at construction and then every `interval` on its own thread; Local and None
  // answer at once and start no thread.
  explicit ReachabilityMonitor(ReachabilityMode mode,
                               std::chrono::milliseconds interval = std::chrono::seconds(3),
                               Probe probe = HasNonLoopbackInterface);
  ~ReachabilityMonitor();
  // Ends the re-checking thread; the last answer stays. Idempotent.
  void Stop();
  static constexpr std::chrono::milliseconds STOP_BOUND{1000};
  ReachabilityMonitor(const ReachabilityMonitor&) = delete;
  ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

  // Any thread; never blocks.
  eng::Reachability Get() const { return current_.load(); }

  // getifaddrs: an interface that is up and running, not loopback, with an IPv4 or IPv6 address.
  static bool HasNonLoopbackInterface();

 private:
  void Run(const eng::StopToken& stop);
  static eng::Reachability FromProbe(bool up) {
    return up ? eng::Reachability::ViaLocalNetwork : eng::Reachability::NotReachable;
  }

  std::chrono::milliseconds interval_;
  Probe probe_;
  std::atomic<eng::Reachability> current_{eng::Reachability::NotReachable};
  std::mutex mutex_;
  std::condition_variable wake_;
  eng::OwnedThread thread_;
};
