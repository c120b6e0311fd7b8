#include "game/services/GPGSIds.h"

std::vector<GPGSIds::Named> GPGSIds::All() {
  return {
      {"achievement_solved_it", &achievement_solved_it, "Solved It (use the solve hint)", false},
      {"achievement_level_1", &achievement_level_1, "Level 1 (1 word solved)", false},
      {"achievement_level_5", &achievement_level_5, "Level 5 (5 words solved)", false},
      {"achievement_removed", &achievement_removed, "Removed (use the remove hint)", false},
      {"achievement_level_50", &achievement_level_50, "Level 50 (50 words solved)", false},
      {"achievement_exposed", &achievement_exposed, "Exposed (use the reveal hint)", false},
      {"leaderboard_velmora_tazuline", &leaderboard_velmora_tazuline, "Velmora Tazuline", true},
      {"achievement_level_10", &achievement_level_10, "Level 10 (10 words solved)", false},
  };
}
