#pragma once
// The storages the browser stores are tested on: the memory storage everywhere, and in the browser
// build also window.localStorage itself, played in Node by fake_local_storage.js (with the same
// quota and switched-off knobs as the memory storage).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/backend/web/LocalStorage.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace webio {

struct StorageKind {
  std::string name;
  std::function<eng::TextStorage&()> open;  // empties it first
  std::function<void(std::optional<size_t>)> setQuota;
  std::function<void(bool)> setUnavailable;
};

inline std::vector<StorageKind> StorageKinds() {
  static auto* memory = new std::unique_ptr<eng::MemoryStorage>();
  std::vector<StorageKind> kinds;
  kinds.push_back({"memory",
                   []() -> eng::TextStorage& {
                     *memory = std::make_unique<eng::MemoryStorage>();
                     return **memory;
                   },
                   [](std::optional<size_t> q) { (*memory)->SetQuota(q); },
                   [](bool off) { (*memory)->SetUnavailable(off); }});
#ifdef __EMSCRIPTEN__
  kinds.push_back(
      {"localStorage",
       []() -> eng::TextStorage& {
         EM_ASM({ globalThis['vtFakeStorage'].reset(); });
         return eng::BrowserLocalStorage();
       },
       [](std::optional<size_t> q) {
         EM_ASM({ globalThis['vtFakeStorage'].setQuota($0); }, q ? int(*q) : -1);
       },
       [](bool off) { EM_ASM({ globalThis['vtFakeStorage'].setUnavailable($0); }, off ? 1 : 0); }});
#endif
  return kinds;
}

class StorageTest : public ::testing::TestWithParam<StorageKind> {
 protected:
  void SetUp() override { storage = &GetParam().open(); }
  void TearDown() override {
    GetParam().setQuota(std::nullopt);
    GetParam().setUnavailable(false);
  }
  eng::TextStorage* storage = nullptr;
};

inline std::string KindName(const ::testing::TestParamInfo<StorageKind>& info) {
  return info.param.name;
}

}  // namespace webio
