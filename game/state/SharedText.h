#pragma once
// A text that one thread writes and others read (the player's name is read by the leaderboard's
// update step away from the main thread). Reads return a snapshot copy.
#include <mutex>
#include <string>

class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string value) : value_(std::move(value)) {}
  std::string Get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void Set(std::string value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  bool Empty() const {
    std::lock_guard lock(mutex_);
    return value_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::string value_;
};
