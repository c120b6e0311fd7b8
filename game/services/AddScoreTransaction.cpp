#include "game/services/AddScoreTransaction.h"

#include <limits>
#include <optional>
#include <vector>

#include "game/state/Const.h"

namespace {

using rtdb::Value;

AddScoreOutcome Failed(std::string why) {
  return AddScoreOutcome{rtdb::TransactionResult::Abort(), std::move(why)};
}

std::string Where(size_t position) {
  return "leaderboard entry at position " + std::to_string(position);
}

// "name" read as text; nothing when it is missing or not text.
std::optional<std::string> NameOf(const Value& entry) {
  auto it = entry.find("name");
  if (it == entry.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// "score" read as a 64-bit integer; nothing when it is missing or not one (text, a fraction).
std::optional<int64_t> ScoreOf(const Value& entry) {
  auto it = entry.find("score");
  if (it == entry.end()) return std::nullopt;
  if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<int64_t>();
  if (it->is_number_unsigned()) {
    uint64_t u = it->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  return std::nullopt;
}

}  // namespace

AddScoreOutcome AddScoreTransaction(const rtdb::MutableData& current, const std::string& name,
                                    int32_t score, const std::string& username,
                                    int32_t maxScoreShow) {
  std::vector<Value> list;
  if (current.Exists() && current.IsList()) {
    list = current.List();
    const int64_t count = current.ChildrenCount();
    if (count < maxScoreShow) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object()) continue;
        std::optional<std::string> entryName = NameOf(list[i]);
        if (!entryName) return Failed(Where(i) + " has no text \"name\"; submission aborted");
        if (*entryName == username) {
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
    } else {
      const bool signedIn = username != Const::VALUE_FIREBASE_LEADERBOARD_USERNAME;
      bool replaced = false;
      for (size_t i = 0; i < list.size() && !replaced; ++i) {
        if (!list[i].is_object()) continue;
        std::optional<std::string> entryName = NameOf(list[i]);
        if (!entryName) return Failed(Where(i) + " has no text \"name\"; submission aborted");
        std::optional<int64_t> stored = ScoreOf(list[i]);
        if (!stored) return Failed(Where(i) + " has no whole-number \"score\"; submission aborted");
        if (signedIn && *entryName == username && *stored < score) {
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
          replaced = true;
        }
      }
      if (!replaced) {
        int64_t lowest = std::numeric_limits<int64_t>::max();
        std::optional<size_t> chosen;
        for (size_t i = 0; i < list.size(); ++i) {
          if (!list[i].is_object()) continue;
          std::optional<int64_t> stored = ScoreOf(list[i]);
          if (!stored)
            return Failed(Where(i) + " has no whole-number \"score\"; submission aborted");
          if (*stored < lowest) {
            lowest = *stored;
            chosen = i;
          }
        }
        // Too low to enter: an ordinary refusal, not a fault of the data.
        if (lowest > score || !chosen) return AddScoreOutcome{};
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*chosen));
      }
    }
  }
  list.push_back(Value{{"name", name}, {"score", score}});
  return AddScoreOutcome{rtdb::TransactionResult::Success(Value(std::move(list))), ""};
}
