#pragma once
// An in-memory preference store for tests of code that reads no preference itself (the engine,
// a backend, a client); the SQLite store has its own tests.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Prefs.h"

class MapPrefs : public eng::IPrefs {
 public:
  int32_t GetInt(std::string_view k) override {
    auto it = m_.find(std::string(k));
    return it == m_.end() ? 0 : it->second;
  }
  bool HasKey(std::string_view k) override { return m_.count(std::string(k)) > 0; }
  void SetInt(std::string_view k, int32_t v) override { m_[std::string(k)] = v; }
  void DeleteKey(std::string_view k) override { m_.erase(std::string(k)); }
  void DeleteAll() override { m_.clear(); }
  std::vector<std::pair<std::string, int32_t>> All() override { return {m_.begin(), m_.end()}; }

 private:
  std::map<std::string, int32_t> m_;
};
