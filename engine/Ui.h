#pragma once
// UI elements: text labels, images (also plain rounded rectangles), buttons, grid layouts and
// scroll views. They are components; the World lays them out and turns them into a display list.
#include <functional>
#include <string>

#include "engine/Object.h"

namespace eng {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// A text label. Text is UTF-8; the font is a resource path ("Fonts/Nikumaru").
class Label : public Component {
 public:
  std::string text;
  std::string font = "Fonts/Nikumaru";
  float fontSize = 36;
  Color color{0, 0, 0, 1};
  float lineSpacing = 1.0f;  // multiple of the font's line height
  HAlign hAlign = HAlign::Center;
  VAlign vAlign = VAlign::Middle;
  bool wrap = true;     // wrap at the rectangle's width
  bool bold = false;    // drawn with a faux-bold outline where the backend supports it
};

// An image: a picture by resource path multiplied by `color`, or, with no picture, a rectangle of
// `color` with rounded corners. `SetSprite` asks the backend for the picture; a missing one is
// logged and leaves the image without a picture.
class Image : public Component {
 public:
  Color color{1, 1, 1, 1};
  float cornerRadius = 0;
  bool preserveAspect = true;
  bool raycastTarget = true;  // blocks presses to what lies below it
  // Draw nothing of its own (a pure hit area or container).
  bool invisible = false;

  bool SetSprite(const std::string& path);  // false (and logged) when the picture is missing
  void ClearSprite();
  const std::string& Sprite() const { return sprite_; }
  bool HasSprite() const { return !sprite_.empty(); }

 private:
  std::string sprite_;
};

// A button on its object's rectangle. A press calls the bound handler when the button is
// interactable and its object is shown in the hierarchy and topmost under the pointer.
class Button : public Component {
 public:
  bool interactable = true;

  // Binds a member function without arguments of a component; the call is skipped once that
  // component's object is destroyed.
  template <class T>
  void Bind(T* target, void (T::*handler)()) {
    Handle<T> h(target);
    onClick_ = [h, handler]() {
      if (T* t = h.Get()) (t->*handler)();
    };
  }
  void BindFunction(std::function<void()> fn) { onClick_ = std::move(fn); }
  bool HasHandler() const { return static_cast<bool>(onClick_); }
  // Runs the handler as a press would (the World calls this after hit-testing).
  void Press();
  float PressedTime() const { return pressedAt_; }

 private:
  std::function<void()> onClick_;
  float pressedAt_ = -1;
};

// Lays out the object's shown children in cells, row by row or column by column.
class GridLayout : public Component {
 public:
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  enum class Axis { Horizontal, Vertical };  // which way cells fill first
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 1;
  Axis startAxis = Axis::Horizontal;
  // Centre the block of cells in the rectangle (otherwise it starts at the top-left).
  bool centre = true;
  float paddingLeft = 0, paddingTop = 0;

  void Apply();  // positions the children; the World calls it before drawing and hit-testing
};

// Scrolls its `content` child horizontally within the object's rectangle, which clips it.
class ScrollView : public Component {
 public:
  Handle<Object> content;
  float horizontalNormalizedPosition = 0;  // 0: the content's start is at the view's left edge
  bool horizontal = true;

  void Apply();  // places the content for the current position
};

}  // namespace eng
