#pragma once
// The controller of one answer slot. Its tile link names the tile whose letter the slot shows,
// or -1 when it holds no tile's letter; the slot's letter is its label's text ("" when empty).
#include <cstdint>

#include "engine/Object.h"

class UIBlock : public eng::Component {
 public:
  // A press on the slot: click, empty it, and give its letter back to the linked tile.
  void OnClickBlock();
  // Used by the remove-a-wrong-letter hint: unlink and empty, silently, showing no tile.
  void ResetBlock();
  // Shows or hides the slot's "given" mark (its child "Given"): the letter was placed by the
  // reveal-the-next-letter hint. Emptying the slot clears it.
  void MarkGiven(bool given);
  bool IsMarkedGiven() const;

  int32_t _IndexBtnGuessAnswer = -1;
};
