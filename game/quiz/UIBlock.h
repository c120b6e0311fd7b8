#pragma once
// The press of one answer slot: slot i is child i of the slot row; the quiz screen empties it.
#include "engine/Object.h"

class UIBlock : public eng::Component {
 public:
  // A press on the slot: click, empty it, and give its letter back to the tile it came from.
  void OnClickBlock();
};
