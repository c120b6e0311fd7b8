#pragma once
// The more-apps panel's controller: one tile per entry of Game's `_MoreApps` (read once, at the
// panel's start), in list order, in a horizontally scrolling grid with a fixed number of rows.
#include <cstdint>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ui.h"

class UIMoreApps : public eng::Component {
 public:
  void Start() override;
  void Update() override;
  void OnClickCloseMenu();

  // Width of `count` tiles in a grid of `rows` rows: w * n + s * (n - 1) with n = ceil(count /
  // rows), in single precision; padding is not counted. An empty list gives -s.
  static float ContentExtent(int32_t count, int32_t rows, float cellWidth, float spacing);

  int32_t MoreGameCount() const { return _MoreGameCount; }

  eng::Handle<eng::Animator> _Anim;
  eng::Handle<eng::Object> _Content;
  eng::Handle<eng::ScrollView> _ScrollView;
  eng::Handle<eng::Label> _TxtTitle;

 private:
  void CalulateContentSize();
  void InitScene();
  int32_t _MoreGameCount = 0;
};
