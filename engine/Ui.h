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
  // When above 0: every line gets a band this many canvas units tall, the first band's top at the
  // label's text top, each line centred in its band (lineSpacing is then unused). Lists drawn as
  // one label use it to know where line i is.
  float linePitch = 0;
  HAlign hAlign = HAlign::Center;
  VAlign vAlign = VAlign::Middle;
  bool wrap = true;   // wrap at the rectangle's width
  bool bold = false;  // drawn with a faux-bold outline where the backend supports it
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

// A one-line text entry. While it has the focus (World::FocusText), the backend's text input
// (desktop: SDL text input with the system's input method; a browser: a DOM input) delivers typed
// text to it, the input method's unfinished composition shows after the text, Backspace deletes
// the last character, Return calls `onSubmit` and Escape `onCancel`. Its `label` shows the text
// with a caret while focused, and `placeholder` when it is empty and not focused.
class TextField : public Component {
 public:
  std::string text;         // UTF-8, committed
  std::string composition;  // the input method's text being composed
  size_t maxBytes = 64;     // typed text beyond this is dropped
  Handle<Label> label;
  std::string placeholder;
  std::function<void()> onSubmit, onCancel;

  bool Focused() const;
  // Appends typed text (control characters dropped, cut at maxBytes on a character boundary).
  void Type(const std::string& utf8);
  // Deletes the last character (one code point).
  void DeleteBack();
  void Update() override;  // refreshes the label
};

// Scrolls its `content` (a child of the view, or of a viewport stretched inside it) within the
// object's rectangle, which clips it: horizontally from the content's left edge, vertically from
// its top edge, on the axes switched on. The World scrolls it by the wheel and by dragging (see
// World::PointerDown); a released drag flings it on, slowing down within about half a second.
class ScrollView : public Component {
 public:
  Handle<Object> content;
  // 0: the content's start (left, top) at the view's start; 1: its end at the view's end.
  float horizontalNormalizedPosition = 0;
  float verticalNormalizedPosition = 0;
  bool horizontal = true;
  bool vertical = false;

  void Apply();            // places the content for the current position
  void Update() override;  // carries a fling on
  // How far the content can move along each switched-on axis, in canvas units (0 when it fits).
  Vec2 Range() const;
  // How far the content is scrolled from its start, in canvas units.
  Vec2 Offset() const;
  // Moves the content by `delta` canvas units towards its end (negative: back), clamped.
  void ScrollBy(Vec2 delta);
  // Puts the content `offset` units from its start, clamped.
  void ScrollTo(Vec2 offset);
  // Keeps moving at `velocity` (units per second towards the end), slowing down; zero stops it.
  void Fling(Vec2 velocity) { velocity_ = velocity; }
  Vec2 Velocity() const { return velocity_; }

 private:
  Vec2 velocity_{0, 0};
};

}  // namespace eng
