#pragma once
// Small screen services shared by every screen: template instantiation by path and name, the
// one-button message pop-up, the loading overlay, the store page, and colours written as text.
// Main thread only.
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"

class Helper {
 public:
  Helper() = delete;
  // A new instance of the template at `prefabPath`, at the top level at (0, 0, 0), named `name`;
  // nullptr (logged by the engine) when no template has that path. Never looks for an existing one.
  static eng::Object* InstantiatePrefab(const std::string& prefabPath, const std::string& name);
  // Opens the game's own store page. Makes no sound and pays nothing.
  static void RateUs();
  // Opens an http or https link; when the device has no program for it (found at once or when
  // the program gives up later) the pop-up says so.
  static bool OpenLink(const std::string& url);
  // Shows `msg` in the one-button pop-up; dropped silently while a pop-up is showing.
  static void PopUp(const std::string& msg);
  // "#RRGGBBAA" (or "#RRGGBB", opaque) to a colour with channels in 0..1. Anything else is logged
  // and gives opaque white.
  static eng::Color SetHexToColor(const std::string& hex_color);
  // Creates the loading overlay unless one is showing.
  static void CreateUILoading();
  // Removes the loading overlay if one is showing.
  static void DestroyLoading();
};
