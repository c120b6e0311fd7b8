#pragma once
// The end of every panel's closing animation: `DestroyParent` removes the panel root (the parent
// of the animated object) with everything below it. A panel never destroys itself directly.
#include "engine/Animator.h"
#include "engine/Object.h"

class AnimEvent : public eng::Component {
 public:
  // Called by the closing clip's end event only.
  void DestroyParent();

  // Gives a panel animator its closing sequence: an AnimEvent on the animator's object, the
  // "Close" clip (a short shrink and fade) whose end event calls DestroyParent, and the transition
  // into it when the boolean parameter "Close" becomes true. Templates call it once per panel.
  static AnimEvent* AddCloseClip(eng::Animator* animator);

  // The panel-close sequence every panel's OnClickCloseMenu runs: the click sound, then the
  // animator's "Close" parameter set true. The panel stays (and reacts) until the clip ends.
  static void ClosePanel(eng::Animator* animator);

  // Length of the closing clip, in seconds of game time.
  static constexpr float CLOSE_DURATION = 0.18f;
};
