#pragma once
// The press of one letter tile: tile t is child t of the tile area; the quiz screen places it.
#include "engine/Object.h"

class UIBtnGuessAnswer : public eng::Component {
 public:
  // A press on the tile: click, then move its letter into the first empty slot and check the row.
  void OnClickBtnGuessAnswer();
};
