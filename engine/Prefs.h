#pragma once
// The persistent preference store: 32-bit signed integers keyed by exact key text.
// Every write is durable when the call returns. Failures are logged; reads of absent keys give 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class IPrefs {
 public:
  virtual ~IPrefs() = default;
  virtual int32_t GetInt(std::string_view key) = 0;  // 0 when absent
  virtual bool HasKey(std::string_view key) = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // All keys with their values, sorted by key (for tools and tests).
  virtual std::vector<std::pair<std::string, int32_t>> All() = 0;
};

}  // namespace eng
