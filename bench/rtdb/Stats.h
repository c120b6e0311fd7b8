#pragma once
// The rtdb benchmarks' timing summary: samples in milliseconds reduced to a median and a 90th
// percentile.
#include <algorithm>
#include <chrono>
#include <vector>

namespace rtdb::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
  double median = 0, p90 = 0;
};

inline Stats Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {};
  return {v[v.size() / 2], v[v.size() * 9 / 10]};
}

}  // namespace rtdb::bench
