#pragma once
// Timed sequences: a list of steps and waits in game time, owned by a component and run by the
// World each frame after Update. A sequence ends when its last step has run or its component's
// object is destroyed. Several sequences may run at once, each on its own clock.
#include <functional>
#include <vector>

namespace eng {

class Sequence {
 public:
  Sequence& Then(std::function<void()> step);
  Sequence& Wait(float seconds);

 private:
  friend class World;
  struct Step {
    std::function<void()> run;  // empty for a wait
    float wait = 0;
  };
  std::vector<Step> steps_;
  size_t next_ = 0;
  float resumeAt_ = 0;
};

}  // namespace eng
