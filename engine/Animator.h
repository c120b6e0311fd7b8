#pragma once
// Animator: boolean parameters, clips that tween the object's scale and alpha, transitions taken
// when a parameter has a given value, and animation events that call a component's member function
// at a clip time. Events run after the update pass; the tree is never changed mid-walk.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace eng {

struct AnimClip {
  std::string name;
  float duration = 0.25f;
  Vec2 scaleFrom{1, 1}, scaleTo{1, 1};
  float alphaFrom = 1, alphaTo = 1;
  struct Event {
    float time;
    std::function<void()> call;
  };
  std::vector<Event> events;

  template <class T>
  AnimClip& AddEvent(float time, T* target, void (T::*fn)()) {
    Handle<T> h(target);
    events.push_back({time, [h, fn]() {
                        if (T* t = h.Get()) (t->*fn)();
                      }});
    return *this;
  }
};

class Animator : public Component {
 public:
  // The first clip added is the entry clip; it starts when the object starts.
  void AddClip(AnimClip clip);
  // From any clip: when `parameter` holds `value`, go to `clip` (once per change into that clip).
  void AddTransition(const std::string& parameter, bool value, const std::string& clip);

  void SetBool(const std::string& parameter, bool value);
  bool GetBool(const std::string& parameter) const;
  const std::string& CurrentClip() const { return current_; }
  bool Playing() const;  // a clip is still running

  void Start() override;
  // Advances the current clip by `dt` (the World calls this each frame).
  void Advance(float dt);

 private:
  void Enter(const std::string& clip);
  const AnimClip* Find(const std::string& name) const;
  std::vector<AnimClip> clips_;
  struct Transition {
    std::string parameter;
    bool value;
    std::string clip;
  };
  std::vector<Transition> transitions_;
  std::map<std::string, bool> params_;
  std::string current_;
  float time_ = 0;
  size_t nextEvent_ = 0;
};

}  // namespace eng
