#include "server/PushId.h"

#include <array>
#include <mutex>
#include <random>

namespace rtdb::server {
namespace {

constexpr char ALPHABET[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

}  // namespace

std::string NextPushId(uint64_t nowMs) {
  static std::mutex mutex;
  static uint64_t lastMs = 0;
  static std::array<int, 12> last{};
  static std::mt19937_64 random{std::random_device{}()};
  std::lock_guard lock(mutex);
  // A clock that steps back keeps the last time, so ids never sort before earlier ones.
  if (nowMs > lastMs) {
    lastMs = nowMs;
    for (int& digit : last) digit = static_cast<int>(random() % 64);
  } else {
    int i = 11;
    while (i >= 0 && last[i] == 63) last[i--] = 0;
    if (i >= 0) {
      ++last[i];
    } else {
      ++lastMs;  // all 64^12 ids of this millisecond used: borrow the next one
    }
  }
  std::string id(20, ' ');
  uint64_t time = lastMs;
  for (int i = 7; i >= 0; --i) {
    id[i] = ALPHABET[time % 64];
    time /= 64;
  }
  for (int i = 0; i < 12; ++i) id[8 + i] = ALPHABET[last[i]];
  return id;
}

}  // namespace rtdb::server
