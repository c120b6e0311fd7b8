#include "game/services/GPGSIds.h"

#include "game/localisation/KeyText.h"

std::vector<GPGSIds::Named> GPGSIds::All() {
  return {
      {"achievement_solved_it", &achievement_solved_it, KeyText::GS_SOLVED_IT.c_str(), false},
      {"achievement_level_1", &achievement_level_1, KeyText::GS_LEVEL_1.c_str(), false},
      {"achievement_level_5", &achievement_level_5, KeyText::GS_LEVEL_5.c_str(), false},
      {"achievement_removed", &achievement_removed, KeyText::GS_REMOVED.c_str(), false},
      {"achievement_level_50", &achievement_level_50, KeyText::GS_LEVEL_50.c_str(), false},
      {"achievement_exposed", &achievement_exposed, KeyText::GS_EXPOSED.c_str(), false},
      {"leaderboard_velmora_tazuline", &leaderboard_velmora_tazuline, KeyText::GS_BOARD.c_str(),
       true},
      {"achievement_level_10", &achievement_level_10, KeyText::GS_LEVEL_10.c_str(), false},
  };
}

std::vector<GPGSIds::Named> GPGSIds::ShownOrder() {
  std::vector<Named> all = All();
  // Indices into All(): levels 1, 5, 10, 50; hints remove, reveal, solve; the leaderboard.
  const size_t order[] = {1, 2, 7, 4, 3, 5, 0, 6};
  std::vector<Named> shown;
  for (size_t i : order) shown.push_back(all[i]);
  return shown;
}

std::string GPGSIds::TextKeyOf(const std::string& id) {
  for (const Named& n : All())
    if (*n.value == id) return n.textKey;
  return "";
}
