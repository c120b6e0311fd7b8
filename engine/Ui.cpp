#include "engine/Ui.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/World.h"

namespace eng {

bool Image::SetSprite(const std::string& path) {
  if (path.empty() || !GetWorld().Resources().HasPicture(path)) {
    Log::Error("[resources] no picture at '" + path + "' (for '" + GetObject().Name() + "')");
    sprite_.clear();
    return false;
  }
  sprite_ = path;
  return true;
}

void Image::ClearSprite() { sprite_.clear(); }

void Button::Press() {
  pressedAt_ = GetWorld().Time();
  if (onClick_) {
    auto handler = onClick_;  // the handler may rebind or destroy this button
    handler();
  }
}

void GridLayout::Apply() {
  Object& self = GetObject();
  std::vector<Object*> cells;
  for (size_t i = 0; i < self.ChildCount(); ++i)
    if (self.Child(i)->ShownSelf()) cells.push_back(self.Child(i));
  const int n = static_cast<int>(cells.size());
  if (n == 0) return;
  Vec2 area = self.Size();
  int cols = 1, rows = 1;
  const int k = std::max(1, constraintCount);
  switch (constraint) {
    case Constraint::FixedColumnCount:
      cols = k;
      rows = (n + k - 1) / k;
      break;
    case Constraint::FixedRowCount:
      rows = k;
      cols = (n + k - 1) / k;
      break;
    case Constraint::Flexible:
      cols = std::max(1, static_cast<int>(std::floor((area.x - paddingLeft + spacing.x) /
                                                     (cellSize.x + spacing.x))));
      rows = (n + cols - 1) / cols;
      break;
  }
  // The block actually used: a single short row is centred as wide as its cells.
  int usedCols = startAxis == Axis::Horizontal ? std::min(cols, n) : cols;
  int usedRows = startAxis == Axis::Horizontal ? rows : std::min(rows, n);
  float blockW = usedCols * cellSize.x + (usedCols - 1) * spacing.x;
  float blockH = usedRows * cellSize.y + (usedRows - 1) * spacing.y;
  float x0 = centre ? (area.x - blockW) / 2 : paddingLeft;
  float y0 = centre ? (area.y - blockH) / 2 : paddingTop;
  for (int i = 0; i < n; ++i) {
    int col = startAxis == Axis::Horizontal ? i % cols : i / rows;
    int row = startAxis == Axis::Horizontal ? i / cols : i % rows;
    Object* c = cells[static_cast<size_t>(i)];
    c->rect.anchorMin = c->rect.anchorMax = {0, 0};
    c->rect.pivot = {0.5f, 0.5f};
    c->rect.size = cellSize;
    c->localPosition.x = x0 + col * (cellSize.x + spacing.x) + cellSize.x / 2;
    c->localPosition.y = y0 + row * (cellSize.y + spacing.y) + cellSize.y / 2;
  }
}

Vec2 ScrollView::Range() const {
  const Object* c = content.Get();
  if (!c || !c->Parent()) return {0, 0};
  const Vec2 view = c->Parent()->Size(), size = c->Size();
  return {horizontal ? std::max(0.0f, size.x - view.x) : 0,
          vertical ? std::max(0.0f, size.y - view.y) : 0};
}

Vec2 ScrollView::Offset() const {
  const Vec2 range = Range();
  return {range.x * std::clamp(horizontalNormalizedPosition, 0.0f, 1.0f),
          range.y * std::clamp(verticalNormalizedPosition, 0.0f, 1.0f)};
}

void ScrollView::ScrollTo(Vec2 offset) {
  const Vec2 range = Range();
  if (range.x > 0) horizontalNormalizedPosition = std::clamp(offset.x / range.x, 0.0f, 1.0f);
  if (range.y > 0) verticalNormalizedPosition = std::clamp(offset.y / range.y, 0.0f, 1.0f);
  Apply();
}

void ScrollView::ScrollBy(Vec2 delta) {
  const Vec2 at = Offset();
  ScrollTo({at.x + delta.x, at.y + delta.y});
}

void ScrollView::Update() {
  if (velocity_.x == 0 && velocity_.y == 0) return;
  const float dt = GetWorld().DeltaTime();
  const Vec2 before = Offset();
  ScrollBy({velocity_.x * dt, velocity_.y * dt});
  const Vec2 after = Offset();
  // Friction takes 95% of the speed per half second; reaching an edge stops that axis.
  const float keep = std::pow(0.05f, dt / 0.5f);
  velocity_.x = after.x == before.x ? 0 : velocity_.x * keep;
  velocity_.y = after.y == before.y ? 0 : velocity_.y * keep;
  if (std::abs(velocity_.x) < 5) velocity_.x = 0;
  if (std::abs(velocity_.y) < 5) velocity_.y = 0;
}

void ScrollView::Apply() {
  Object* c = content.Get();
  if (!c || !c->Parent()) return;
  const Vec2 offset = Offset();
  if (horizontal) {
    c->rect.anchorMin.x = c->rect.anchorMax.x = 0;
    c->rect.pivot.x = 0;
    c->localPosition.x = -offset.x;
  }
  if (vertical) {
    c->rect.anchorMin.y = c->rect.anchorMax.y = 0;
    c->rect.pivot.y = 0;
    c->localPosition.y = -offset.y;
  }
}

bool TextField::Focused() const { return GetWorld().FocusedText() == this; }

void TextField::Type(const std::string& utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    size_t next = i;
    bool valid = true;
    const char32_t cp = NextCodePoint(utf8, next, &valid);
    if (!valid) break;  // malformed input ends here
    const std::string piece = utf8.substr(i, next - i);
    i = next;
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;
    if (text.size() + piece.size() > maxBytes) break;
    text += piece;
  }
}

void TextField::DeleteBack() {
  if (text.empty()) return;
  size_t cut = text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.erase(cut);
}

void TextField::Update() {
  Label* l = label.Get();
  if (!l) return;
  if (Focused()) {
    // A caret that blinks twice a second after the text and the composition.
    const bool caret = std::fmod(GetWorld().Time(), 1.0f) < 0.6f;
    l->text = text + composition + (caret ? "|" : " ");
  } else {
    l->text = text.empty() ? placeholder : text;
  }
}

}  // namespace eng

namespace eng {

std::vector<VisibleCmd> Visible(const DisplayList& list) {
  std::vector<Rect> clips{{0, 0, CANVAS_WIDTH, CANVAS_HEIGHT}};
  std::vector<VisibleCmd> out;
  for (const DrawCmd& cmd : list) {
    switch (cmd.kind) {
      case DrawCmd::Kind::PushClip:
        clips.push_back(Intersect(clips.back(), cmd.rect));
        break;
      case DrawCmd::Kind::PopClip:
        if (clips.size() > 1) clips.pop_back();
        break;
      case DrawCmd::Kind::Backdrop:
        break;
      default:
        out.push_back({&cmd, Intersect(clips.back(), cmd.rect)});
        break;
    }
  }
  return out;
}

}  // namespace eng
