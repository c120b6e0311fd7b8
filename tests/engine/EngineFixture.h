#pragma once
// A World on the headless backend.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "tests/support/MapPrefs.h"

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
