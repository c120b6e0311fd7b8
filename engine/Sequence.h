#pragma once
// Timed sequences: a list of steps and waits in game time, owned by a component and run by the
// World each frame after Update; a tween step runs every frame of its span. A sequence ends when
// its last step has run or its component's object is destroyed. Several sequences may run at once,
// each on its own clock.
#include <functional>
#include <vector>

namespace eng {

class Sequence {
 public:
  Sequence& Then(std::function<void()> step);
  Sequence& Wait(float seconds);
  // A step spread over `seconds` of game time: `step(k)` runs once per frame with k rising from
  // 0 (the frame it begins) to exactly 1 (the frame it ends), then the sequence goes on.
  Sequence& Over(float seconds, std::function<void(float k)> step);

 private:
  friend class World;
  struct Step {
    std::function<void()> run;  // empty for a wait or a tween
    float wait = 0;
    std::function<void(float)> tween;  // a wait that is also called each frame
  };
  std::vector<Step> steps_;
  size_t next_ = 0;
  float resumeAt_ = 0;
};

}  // namespace eng
