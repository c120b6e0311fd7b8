// window.localStorage through EM_JS. Every call catches what the browser throws (QuotaExceededError
// on a full origin, SecurityError where storage is switched off) and hands back its name and
// message instead, so a refusal is a value here and a log line in the store that asked.
#include <emscripten.h>

#include <string>

#include "engine/backend/web/LocalStorage.h"

namespace {

// Results of vt_ls_get: the value's UTF-8 length (copied when it fits `cap` with its NUL), or:
constexpr int ABSENT = -1;
constexpr int FAILED = -2;

}  // namespace

// clang-format off
EM_JS(int, vt_ls_get, (const char* key, int keyLen, char* out, int cap), {
  try {
    var v = globalThis['localStorage'].getItem(UTF8ToString(key, keyLen));
    if (v === null) return -1;
    var n = lengthBytesUTF8(v);
    if (n + 1 <= cap) stringToUTF8(v, out, cap);
    return n;
  } catch (e) {
    Module['vtStorageError'] = String((e && e.name) || 'Error') + ': ' + String((e && e.message) || e);
    return -2;
  }
});

EM_JS(int, vt_ls_set, (const char* key, int keyLen, const char* value, int valueLen), {
  try {
    globalThis['localStorage'].setItem(UTF8ToString(key, keyLen), UTF8ToString(value, valueLen));
    return 1;
  } catch (e) {
    Module['vtStorageError'] = String((e && e.name) || 'Error') + ': ' + String((e && e.message) || e);
    return 0;
  }
});

EM_JS(int, vt_ls_remove, (const char* key, int keyLen), {
  try {
    globalThis['localStorage'].removeItem(UTF8ToString(key, keyLen));
    return 1;
  } catch (e) {
    Module['vtStorageError'] = String((e && e.name) || 'Error') + ': ' + String((e && e.message) || e);
    return 0;
  }
});

// The keys starting with `prefix`, joined by NUL bytes, copied when they fit; their UTF-8 length.
EM_JS(int, vt_ls_keys, (const char* prefix, int prefixLen, char* out, int cap), {
  try {
    var s = globalThis['localStorage'];
    var p = UTF8ToString(prefix, prefixLen);
    var keys = [];
    for (var i = 0; i < s.length; i++) {
      var k = s.key(i);
      if (k !== null && k.indexOf(p) === 0) keys.push(k);
    }
    var joined = keys.join('\u0000');
    var n = lengthBytesUTF8(joined);
    // stringToUTF8 stops at a NUL in the text, so copy the keys one by one.
    if (n + 1 <= cap) {
      var at = out;
      for (var j = 0; j < keys.length; j++) {
        at += stringToUTF8(keys[j], at, cap - (at - out));
        HEAPU8[at++] = 0;
      }
    }
    return keys.length ? n : 0;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, vt_ls_error, (char* out, int cap), {
  var text = String(Module['vtStorageError'] || 'Error: unknown');
  stringToUTF8(text, out, cap);
  return 0;
});
// clang-format on

namespace eng {
namespace {

std::string LastError() {
  char buf[512];
  vt_ls_error(buf, sizeof buf);
  return buf;
}

class BrowserStorage final : public TextStorage {
 public:
  std::optional<std::string> Get(std::string_view key, std::string* error) override {
    std::string out(256, '\0');
    for (;;) {
      int n = vt_ls_get(key.data(), static_cast<int>(key.size()), out.data(),
                        static_cast<int>(out.size()));
      if (n == ABSENT) return std::nullopt;
      if (n == FAILED) {
        if (error) *error = LastError();
        return std::nullopt;
      }
      if (static_cast<size_t>(n) + 1 <= out.size()) {
        out.resize(static_cast<size_t>(n));
        return out;
      }
      out.assign(static_cast<size_t>(n) + 1, '\0');  // another page may change it in between
    }
  }

  bool Set(std::string_view key, std::string_view value, std::string* error) override {
    if (vt_ls_set(key.data(), static_cast<int>(key.size()), value.data(),
                  static_cast<int>(value.size())))
      return true;
    if (error) *error = LastError();
    return false;
  }

  bool Remove(std::string_view key, std::string* error) override {
    if (vt_ls_remove(key.data(), static_cast<int>(key.size()))) return true;
    if (error) *error = LastError();
    return false;
  }

  std::vector<std::string> KeysWithPrefix(std::string_view prefix) override {
    std::string out(1024, '\0');
    int n;
    for (;;) {
      n = vt_ls_keys(prefix.data(), static_cast<int>(prefix.size()), out.data(),
                     static_cast<int>(out.size()));
      if (static_cast<size_t>(n) + 1 <= out.size()) break;
      out.assign(static_cast<size_t>(n) + 1, '\0');
    }
    std::vector<std::string> keys;
    if (n == 0) return keys;
    out.resize(static_cast<size_t>(n));
    size_t start = 0;
    for (;;) {
      size_t end = out.find('\0', start);
      keys.push_back(out.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return keys;
  }
};

}  // namespace

TextStorage& BrowserLocalStorage() {
  static BrowserStorage storage;
  return storage;
}

}  // namespace eng
