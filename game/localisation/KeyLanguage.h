#pragma once
// The keys of the UI text table, one per "key_" row of the language files (languages/<code>.tsv)
// and of DBLanguage. Keys match exactly and case-sensitively; "key_game_conplete" is the published
// key of the end-of-game message and must stay as spelled.
#include <string>

class KeyLanguage {
 public:
  KeyLanguage() = delete;

  inline static const std::string TITLE = "key_title";
  inline static const std::string TITLE2 = "key_title2";
  inline static const std::string SETTINGS = "key_settings";
  inline static const std::string LANGUAGE = "key_language";
  inline static const std::string CREDITS = "key_credits";
  inline static const std::string LEADERBOARD = "key_leaderboard";
  inline static const std::string FREE_COINS_WATCH_VIDEO = "key_free_coins_watch_video";
  inline static const std::string WATCH_VIDEO = "key_watch_video";
  inline static const std::string NEXT = "key_next";
  inline static const std::string GAME_COMPLETE = "key_game_conplete";
  inline static const std::string BACK = "key_back";
  inline static const std::string RATE_US = "key_rate_us";
  inline static const std::string FREE_COINS_RATE_US = "key_free_coins_rate_us";
  inline static const std::string FREE_COINS_SHARE = "key_free_coins_share";
  inline static const std::string SHARE = "key_share";
};
