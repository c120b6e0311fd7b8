#pragma once
// What one frame draws, in canvas units, back to front. The World builds it from the tree; a
// backend only draws it. Equal lists draw equal frames, so a backend may skip presenting a repeat.
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Ui.h"

namespace eng {

struct DrawCmd {
  enum class Kind { Rect, Image, Text, PushClip, PopClip };
  Kind kind = Kind::Rect;
  Rect rect;
  Color color;
  float radius = 0;      // Rect: corner radius
  std::string resource;  // Image: picture path; Text: font path
  bool preserveAspect = true;
  std::string text;      // Text: UTF-8
  float fontSize = 0;
  float lineSpacing = 1;
  HAlign hAlign = HAlign::Center;
  VAlign vAlign = VAlign::Middle;
  bool wrap = true;
  bool bold = false;
  friend bool operator==(const DrawCmd&, const DrawCmd&) = default;
};

using DisplayList = std::vector<DrawCmd>;

// The reference canvas every layout is written for; backends scale and letterbox it.
inline constexpr float CANVAS_WIDTH = 720;
inline constexpr float CANVAS_HEIGHT = 1280;

}  // namespace eng
