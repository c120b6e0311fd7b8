#include "engine/Animator.h"

#include <algorithm>

namespace eng {

void Animator::AddClip(AnimClip clip) {
  std::stable_sort(clip.events.begin(), clip.events.end(),
                   [](const AnimClip::Event& a, const AnimClip::Event& b) { return a.time < b.time; });
  clips_.push_back(std::move(clip));
}

void Animator::AddTransition(const std::string& parameter, bool value, const std::string& clip) {
  transitions_.push_back({parameter, value, clip});
}

void Animator::SetBool(const std::string& parameter, bool value) { params_[parameter] = value; }

bool Animator::GetBool(const std::string& parameter) const {
  auto it = params_.find(parameter);
  return it != params_.end() && it->second;
}

const AnimClip* Animator::Find(const std::string& name) const {
  for (auto& c : clips_)
    if (c.name == name) return &c;
  return nullptr;
}

bool Animator::Playing() const {
  const AnimClip* c = Find(current_);
  return c && time_ < c->duration;
}

void Animator::Start() {
  if (current_.empty() && !clips_.empty()) Enter(clips_.front().name);
}

void Animator::Enter(const std::string& clip) {
  current_ = clip;
  time_ = 0;
  nextEvent_ = 0;
  if (const AnimClip* c = Find(clip)) {
    GetObject().localScale.x = c->scaleFrom.x;
    GetObject().localScale.y = c->scaleFrom.y;
    GetObject().alpha = c->alphaFrom;
  }
}

void Animator::Advance(float dt) {
  for (auto& t : transitions_)
    if (GetBool(t.parameter) == t.value && current_ != t.clip && Find(t.clip)) {
      Enter(t.clip);
      break;
    }
  const AnimClip* c = Find(current_);
  if (!c) return;
  time_ += dt;
  float k = c->duration > 0 ? std::min(1.0f, time_ / c->duration) : 1.0f;
  float e = 1 - (1 - k) * (1 - k) * (1 - k);  // ease-out cubic
  Object& o = GetObject();
  o.localScale.x = c->scaleFrom.x + (c->scaleTo.x - c->scaleFrom.x) * e;
  o.localScale.y = c->scaleFrom.y + (c->scaleTo.y - c->scaleFrom.y) * e;
  o.alpha = c->alphaFrom + (c->alphaTo - c->alphaFrom) * e;
  // Events may destroy this animator's object; copy what is needed first.
  std::vector<std::function<void()>> due;
  while (nextEvent_ < c->events.size() && c->events[nextEvent_].time <= time_ + 1e-4f)
    due.push_back(c->events[nextEvent_++].call);
  for (auto& call : due) call();
}

}  // namespace eng
