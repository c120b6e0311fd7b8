#pragma once
// Text values by key, as the browser's localStorage keeps them for the page's origin: every write
// is made at once, in the call. A write the browser refuses (the origin's quota is full, or storage
// is switched off for the page) is reported to the caller, never thrown, so the game goes on.
//
// The game's browser stores (preferences, game-services records, the embedded database) each keep
// their keys under a prefix of their own on this one storage. The memory storage stands in for it
// in native tests, with an optional quota to play a full storage.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class TextStorage {
 public:
  virtual ~TextStorage() = default;
  // The value, or nothing when the key is absent or the storage cannot be read (then `error`, if
  // given, says why; it is left empty for an absent key).
  virtual std::optional<std::string> Get(std::string_view key, std::string* error) = 0;
  // False, with the browser's reason in `error`, when the write was refused; nothing changed then.
  virtual bool Set(std::string_view key, std::string_view value, std::string* error) = 0;
  // False, with the reason, when the storage cannot be used at all.
  virtual bool Remove(std::string_view key, std::string* error) = 0;
  // Every key that starts with `prefix`, in no particular order.
  virtual std::vector<std::string> KeysWithPrefix(std::string_view prefix) = 0;
};

// The page's window.localStorage. Only in the browser build.
TextStorage& BrowserLocalStorage();

// An in-memory storage. With a quota, a write that would make the stored keys and values together
// longer than `quotaBytes` is refused the way a full localStorage refuses it.
class MemoryStorage : public TextStorage {
 public:
  explicit MemoryStorage(std::optional<size_t> quotaBytes = std::nullopt) : _Quota(quotaBytes) {}
  std::optional<std::string> Get(std::string_view key, std::string* error) override;
  bool Set(std::string_view key, std::string_view value, std::string* error) override;
  bool Remove(std::string_view key, std::string* error) override;
  std::vector<std::string> KeysWithPrefix(std::string_view prefix) override;

  void SetQuota(std::optional<size_t> quotaBytes) { _Quota = quotaBytes; }
  // Refuses every operation, as a page whose storage is switched off sees it.
  void SetUnavailable(bool unavailable) { _Unavailable = unavailable; }
  size_t UsedBytes() const;

 private:
  std::vector<std::pair<std::string, std::string>> _Items;  // insertion order, as a browser's
  std::optional<size_t> _Quota;
  bool _Unavailable = false;
};

}  // namespace eng
