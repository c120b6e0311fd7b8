#pragma once
// Plays rounds as a player would, through the pointer path: on "Home" it presses Play; on the
// quiz screen it reads the current word's answer, presses the tiles carrying its letters in
// order, then the end panel's next button. One line per solved round on stdout:
//   round <index> <answer> <balance>
// e.g. "round 0 ぞう 105". At the last word the panel offers no next button; autoplay then asks
// the quiz screen for the next round as a next button would, which only logs.
#include <cstdio>
#include <string>

namespace eng {
class World;
class Object;
}

class Autoplay {
 public:
  explicit Autoplay(int rounds, std::FILE* out = stdout) : rounds_(rounds), out_(out) {}
  // Called once per frame after World::Frame. False once the rounds are played.
  bool Step(eng::World& world);
  int Played() const { return played_; }

 private:
  bool Press(eng::World& world, eng::Object* o);
  int rounds_;
  std::FILE* out_;
  int played_ = 0;
  enum class Phase { Enter, Spell, Won } phase_ = Phase::Enter;
  int waitFrames_ = 0;
};
