#include "engine/Ui.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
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

void ScrollView::Apply() {
  Object* c = content.Get();
  if (!c || !c->Parent()) return;
  float viewW = c->Parent()->Size().x;
  float contentW = c->Size().x;
  float range = std::max(0.0f, contentW - viewW);
  float pos = std::clamp(horizontalNormalizedPosition, 0.0f, 1.0f);
  if (horizontal) {
    c->rect.anchorMin.x = c->rect.anchorMax.x = 0;
    c->rect.pivot.x = 0;
    c->localPosition.x = -range * pos;
  }
}

}  // namespace eng
