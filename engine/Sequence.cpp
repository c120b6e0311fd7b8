#include "engine/Sequence.h"

namespace eng {

Sequence& Sequence::Then(std::function<void()> step) {
  steps_.push_back({std::move(step), 0});
  return *this;
}

Sequence& Sequence::Wait(float seconds) {
  steps_.push_back({nullptr, seconds});
  return *this;
}

}  // namespace eng
