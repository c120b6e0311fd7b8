#pragma once
// The identifiers the platform's game services issued for this game's achievements and its
// leaderboard. They are deployment values: the app sets them from its settings file before the
// first screen opens; the defaults below are the desktop build's own.
#include <string>
#include <vector>

class GPGSIds {
 public:
  GPGSIds() = delete;

  inline static std::string achievement_solved_it = "CgkI8tazulineEAIQA";
  inline static std::string achievement_level_1 = "CgkI8tazulineEAIQB";
  inline static std::string achievement_level_5 = "CgkI8tazulineEAIQC";
  inline static std::string achievement_removed = "CgkI8tazulineEAIQD";
  inline static std::string achievement_level_50 = "CgkI8tazulineEAIQE";
  inline static std::string achievement_exposed = "CgkI8tazulineEAIQF";
  inline static std::string leaderboard_velmora_tazuline = "CgkI8tazulineEAIQG";
  inline static std::string achievement_level_10 = "CgkI8tazulineEAIQH";

  struct Named {
    const char* name;  // the constant's name, also the settings key
    std::string* value;
    const char* textKey;  // its name on the desktop screens, a key of the game's text table
    bool leaderboard;
  };
  // The eight, in declaration order.
  static std::vector<Named> All();
  // The same eight in the order the desktop achievements screen lists them: the levels from the
  // lowest, then the hints from the cheapest, then the leaderboard.
  static std::vector<Named> ShownOrder();
  // The text key of an id's entry; empty for an id that is none of the eight.
  static std::string TextKeyOf(const std::string& id);
};
