#pragma once
// One row of the online leaderboard.
#include <cstdint>
#include <string>

class Leaderboard {
 public:
  Leaderboard(std::string name_, int32_t score_) : name(std::move(name_)), score(score_) {}
  std::string name;
  int32_t score;
};
