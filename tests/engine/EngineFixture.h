#pragma once
// A World on the headless backend. The engine itself reads no preference, so a map stands in for
// the store here; the SQLite store has its own tests.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"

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

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : world(backend, prefs) {}
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame();
  }
  // Presses the centre of an object through the pointer path.
  void PressObject(eng::Object* o) {
    world.PointerDown(o->CanvasRect().Centre());
    world.Frame();
  }
  eng::HeadlessBackend backend;
  MapPrefs prefs;
  eng::World world;
};
