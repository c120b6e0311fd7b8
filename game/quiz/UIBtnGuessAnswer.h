#pragma once
// The controller of one letter tile: its letter is its label, its tile index its sibling position.
#include "engine/Object.h"

class UIBtnGuessAnswer : public eng::Component {
 public:
  // A press on the tile: click, then move its letter into the first empty slot and check the row.
  void OnClickBtnGuessAnswer();
};
