#pragma once
// A local equivalent of the leaderboard's update step, for tests and benchmarks: keeps the node a
// list of at most 25 {name, score} maps, replacing the player's own entry or the lowest one.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "clients/rtdb/Snapshot.h"

namespace rtdb::test {

constexpr int64_t MAX_SCORE_SHOW = 25;

inline TransactionResult AddScoreStep(const MutableData& current, const std::string& name,
                                      int32_t score, const std::string& username) {
  std::vector<Value> list;
  if (current.IsList()) {
    list = current.List();
    if (current.ChildrenCount() < MAX_SCORE_SHOW) {
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (!it->is_object()) continue;
        if (!it->contains("name") || !(*it)["name"].is_string()) return TransactionResult::Abort();
        if ((*it)["name"].get<std::string>() == username) {
          list.erase(it);
          break;
        }
      }
    } else {
      bool replaced = false;
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (!it->is_object()) continue;
        if (!it->contains("name") || !(*it)["name"].is_string() || !it->contains("score") ||
            !(*it)["score"].is_number_integer()) {
          return TransactionResult::Abort();
        }
        if (username != "Anonymous" && (*it)["name"].get<std::string>() == username &&
            (*it)["score"].get<int64_t>() < score) {
          list.erase(it);
          replaced = true;
          break;
        }
      }
      if (!replaced) {
        int64_t lowest = std::numeric_limits<int64_t>::max();
        auto chosen = list.end();
        for (auto it = list.begin(); it != list.end(); ++it) {
          if (!it->is_object()) continue;
          int64_t s = (*it)["score"].get<int64_t>();
          if (s < lowest) {
            lowest = s;
            chosen = it;
          }
        }
        if (chosen == list.end() || lowest > score) return TransactionResult::Abort();
        list.erase(chosen);
      }
    }
  }
  list.push_back(Value{{"name", name}, {"score", score}});
  return TransactionResult::Success(Value(list));
}

}  // namespace rtdb::test
