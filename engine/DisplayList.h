#pragma once
// What one frame draws, in canvas units, back to front. The World builds it from the tree; a
// backend only draws it. Equal lists draw equal frames, so a backend may skip presenting a repeat.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Ui.h"

namespace eng {

struct DrawCmd {
  // Backdrop (first in a list, at most once): `color` fills the whole window, the bars beside or
  // above and below the letterboxed canvas included, before anything else is drawn.
  enum class Kind { Rect, Image, Text, PushClip, PopClip, Backdrop };
  Kind kind = Kind::Rect;
  Rect rect;
  Color color;
  float radius = 0;      // Rect: corner radius
  std::string resource;  // Image: picture path; Text: font path
  bool preserveAspect = true;
  std::string text;  // Text: UTF-8
  float fontSize = 0;
  float lineSpacing = 1;
  float linePitch = 0;  // Text: canvas units per line when above 0 (Label::linePitch)
  HAlign hAlign = HAlign::Center;
  VAlign vAlign = VAlign::Middle;
  bool wrap = true;
  bool bold = false;
  friend bool operator==(const DrawCmd&, const DrawCmd&) = default;
};

using DisplayList = std::vector<DrawCmd>;

// A drawing command of a list with the part of its rectangle that the clips around it leave
// visible (w or h 0: clipped away entirely). Clips nest: each PushClip narrows the one around it.
struct VisibleCmd {
  const DrawCmd* cmd;
  Rect visible;
};
inline Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
// Rect, Image and Text commands in list order, each with its visible part; what lies outside the
// canvas counts as clipped.
std::vector<VisibleCmd> Visible(const DisplayList& list);

// The reference canvas every layout is written for; backends scale and letterbox it.
inline constexpr float CANVAS_WIDTH = 720;
inline constexpr float CANVAS_HEIGHT = 1280;

}  // namespace eng
