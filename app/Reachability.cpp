#include "app/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

ReachabilityMonitor::ReachabilityMonitor(ReachabilityMode mode, std::chrono::milliseconds interval,
                                         Probe probe)
    : interval_(interval), probe_(std::move(probe)) {
  switch (mode) {
    case ReachabilityMode::Local:
      current_ = eng::Reachability::ViaLocalNetwork;
      return;
    case ReachabilityMode::None:
      current_ = eng::Reachability::NotReachable;
      return;
    case ReachabilityMode::Auto:
      break;
  }
  current_ = FromProbe(probe_ && probe_());
  thread_.Start(
      "reachability monitor", [this](eng::StopToken stop) { Run(stop); },
      [this] {
        std::lock_guard lock(mutex_);
        wake_.notify_all();
      });
}

ReachabilityMonitor::~ReachabilityMonitor() { Stop(); }

void ReachabilityMonitor::Stop() { thread_.Stop(STOP_BOUND); }

void ReachabilityMonitor::Run(const eng::StopToken& stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The stop request wakes the wait early.
    if (wake_.wait_for(lock, interval_, [&] { return stop.StopRequested(); })) return;
    lock.unlock();
    const bool up = probe_ && probe_();
    current_ = FromProbe(up);
    lock.lock();
  }
}

bool ReachabilityMonitor::HasNonLoopbackInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr) continue;
    const int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = a->ifa_flags;
    found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return found;
}
