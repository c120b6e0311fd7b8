#include "engine/Sequence.h"

namespace eng {

Sequence& Sequence::Then(std::function<void()> step) {
  steps_.push_back({std::move(step), 0, nullptr});
  return *this;
}

Sequence& Sequence::Wait(float seconds) {
  steps_.push_back({nullptr, seconds, nullptr});
  return *this;
}

Sequence& Sequence::Over(float seconds, std::function<void(float k)> step) {
  steps_.push_back({nullptr, seconds, std::move(step)});
  return *this;
}

}  // namespace eng
