#pragma once
// The one seam between the engine and a machine. A backend supplies pictures and fonts, sound,
// platform services, input events and the clock, and draws display lists. Headless and SDL
// backends implement it; nothing in engine/ or game/ includes a backend header.
#include <string>

#include "engine/Audio.h"
#include "engine/DisplayList.h"
#include "engine/Platform.h"

namespace eng {

class World;

class IResources {
 public:
  virtual ~IResources() = default;
  // True when a picture exists at the resource path ("Quizs/Animals/elephant").
  virtual bool HasPicture(const std::string& path) = 0;
  // True when a font exists at the resource path ("Fonts/Nikumaru").
  virtual bool HasFont(const std::string& path) = 0;
};

class IBackend {
 public:
  virtual ~IBackend() = default;
  virtual IResources& Resources() = 0;
  virtual IAudio& Audio() = 0;
  virtual IPlatform& Platform() = 0;
  // Feeds this frame's input into the world (PointerDown, KeyDown). False: the user closed the
  // window and the game should stop.
  virtual bool PumpEvents(World& world) = 0;
  // Seconds of game time that this frame advances.
  virtual float FrameDelta() = 0;
  // Draws a frame. `animating` is true while something moves, so the frame must be shown even if
  // the list equals the last one.
  virtual void Present(const DisplayList& list, bool animating) = 0;
};

}  // namespace eng
