#include <algorithm>

#include "engine/backend/web/LocalStorage.h"

namespace eng {
namespace {

constexpr const char* QUOTA_ERROR = "QuotaExceededError: the storage quota has been exceeded";
constexpr const char* UNAVAILABLE_ERROR = "SecurityError: storage is switched off for this page";

}  // namespace

std::optional<std::string> MemoryStorage::Get(std::string_view key, std::string* error) {
  if (_Unavailable) {
    if (error) *error = UNAVAILABLE_ERROR;
    return std::nullopt;
  }
  for (const auto& [k, v] : _Items)
    if (k == key) return v;
  return std::nullopt;
}

bool MemoryStorage::Set(std::string_view key, std::string_view value, std::string* error) {
  if (_Unavailable) {
    if (error) *error = UNAVAILABLE_ERROR;
    return false;
  }
  auto it =
      std::find_if(_Items.begin(), _Items.end(), [&](const auto& kv) { return kv.first == key; });
  size_t after = UsedBytes() + value.size();
  if (it == _Items.end())
    after += key.size();
  else
    after -= it->second.size();
  if (_Quota && after > *_Quota) {
    if (error) *error = QUOTA_ERROR;
    return false;
  }
  if (it == _Items.end())
    _Items.emplace_back(std::string(key), std::string(value));
  else
    it->second = std::string(value);
  return true;
}

bool MemoryStorage::Remove(std::string_view key, std::string* error) {
  if (_Unavailable) {
    if (error) *error = UNAVAILABLE_ERROR;
    return false;
  }
  std::erase_if(_Items, [&](const auto& kv) { return kv.first == key; });
  return true;
}

std::vector<std::string> MemoryStorage::KeysWithPrefix(std::string_view prefix) {
  std::vector<std::string> out;
  if (_Unavailable) return out;
  for (const auto& [k, v] : _Items)
    if (k.starts_with(prefix)) out.push_back(k);
  return out;
}

size_t MemoryStorage::UsedBytes() const {
  size_t n = 0;
  for (const auto& [k, v] : _Items) n += k.size() + v.size();
  return n;
}

}  // namespace eng
