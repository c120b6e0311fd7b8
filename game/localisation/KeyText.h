#pragma once
// The keys of the game's own text table (GameText), one per "txt_" row of the language files
// (languages/<code>.tsv). The UI text table's keys ("key_") live in KeyLanguage; these cover every
// text the game adds beside it. Keys are lower_snake, begin with "txt_" and are unique across both
// tables.
#include <string>

class KeyText {
 public:
  KeyText() = delete;

  // Home screen captions.
  inline static const std::string HOME_PLAY = "txt_home_play";
  inline static const std::string HOME_SETTINGS = "txt_home_settings";
  inline static const std::string HOME_LEADERBOARD = "txt_home_leaderboard";
  inline static const std::string HOME_AWARDS = "txt_home_awards";
  inline static const std::string HOME_RANKINGS = "txt_home_rankings";
  inline static const std::string HOME_RATE = "txt_home_rate";
  inline static const std::string HOME_MORE_GAMES = "txt_home_more_games";
  inline static const std::string HOME_MORE_APPS = "txt_home_more_apps";
  inline static const std::string HOME_EXIT = "txt_home_exit";

  // The loading overlay.
  inline static const std::string LOADING = "txt_loading";

  // The game services' screens (achievements and platform leaderboards).
  inline static const std::string GS_ACHIEVEMENTS = "txt_gs_achievements";
  inline static const std::string GS_LEADERBOARDS = "txt_gs_leaderboards";
  inline static const std::string GS_UNAVAILABLE = "txt_gs_unavailable";
  inline static const std::string GS_NOT_SIGNED_IN_ACHIEVEMENTS =
      "txt_gs_not_signed_in_achievements";
  inline static const std::string GS_NOT_SIGNED_IN_SCORES = "txt_gs_not_signed_in_scores";
  inline static const std::string GS_UNLOCKED = "txt_gs_unlocked";
  inline static const std::string GS_LOCKED = "txt_gs_locked";
  inline static const std::string GS_PROGRESS = "txt_gs_progress";  // {0}: whole percent
  inline static const std::string GS_BEST = "txt_gs_best";          // {0}: the best score
  inline static const std::string GS_NO_SCORE = "txt_gs_no_score";
  inline static const std::string GS_SOLVED_IT = "txt_gs_solved_it";
  inline static const std::string GS_LEVEL_1 = "txt_gs_level_1";
  inline static const std::string GS_LEVEL_5 = "txt_gs_level_5";
  inline static const std::string GS_LEVEL_10 = "txt_gs_level_10";
  inline static const std::string GS_LEVEL_50 = "txt_gs_level_50";
  inline static const std::string GS_REMOVED = "txt_gs_removed";
  inline static const std::string GS_EXPOSED = "txt_gs_exposed";
  inline static const std::string GS_BOARD = "txt_gs_board";

  // The settings panel's player-name row and the name entry.
  inline static const std::string PLAYER_NAME = "txt_player_name";
  inline static const std::string PLAYER_NAME_NOT_SET = "txt_player_name_not_set";
  inline static const std::string NAME_HINT = "txt_name_hint";
  inline static const std::string NAME_PLACEHOLDER = "txt_name_placeholder";
  inline static const std::string NAME_INVALID = "txt_name_invalid";
  inline static const std::string NAME_NOT_SAVED = "txt_name_not_saved";
  inline static const std::string NAME_SAVE = "txt_name_save";
  inline static const std::string NAME_CANCEL = "txt_name_cancel";

  // The more-apps panel.
  inline static const std::string MORE_APPS_TITLE = "txt_more_apps_title";

  // The credits panel.
  inline static const std::string CREDITS_UP = "txt_credits_up";
  inline static const std::string CREDITS_DOWN = "txt_credits_down";
  inline static const std::string CREDITS_MISSING = "txt_credits_missing";
  inline static const std::string CREDITS_VERSION = "txt_credits_version";

  // The quiz screen: a hint the balance cannot pay, the share button, and the home screen's
  // progress row.
  inline static const std::string COINS_MISSING = "txt_coins_missing";  // {0}: coins missing
  inline static const std::string COIN_MISSING = "txt_coin_missing";    // exactly one missing
  // {0}: the word card, "ぞう (zou): elephant".
  inline static const std::string SHARE_TEXT = "txt_share_text";
  inline static const std::string SHARE_COPIED = "txt_share_copied";
  inline static const std::string SHARE_FAILED = "txt_share_failed";
  inline static const std::string HOME_WORD = "txt_home_word";  // {0}: word number, {1}: count

  // A link no program on the device opens.
  inline static const std::string LINK_FAILED = "txt_link_failed";

  // The demo video overlay.
  inline static const std::string AD_TAG = "txt_ad_tag";
  inline static const std::string AD_VIDEO = "txt_ad_video";
  inline static const std::string AD_NOTE = "txt_ad_note";
  inline static const std::string AD_SKIP = "txt_ad_skip";

  // The store cannot keep what the game writes: the message ({0}: one of the reasons below).
  inline static const std::string SAVE_PROBLEM = "txt_save_problem";
  inline static const std::string SAVE_READ_ONLY = "txt_save_read_only";
  inline static const std::string SAVE_FULL = "txt_save_full";
  inline static const std::string SAVE_LOCKED = "txt_save_locked";
  inline static const std::string SAVE_UNUSABLE = "txt_save_unusable";
  // Learning: the home screen's My words button, review pill and streak, and the My words panel.
  inline static const std::string HOME_MY_WORDS = "txt_home_my_words";
  inline static const std::string HOME_REVIEW = "txt_home_review";  // {0}: words due
  inline static const std::string HOME_STREAK = "txt_home_streak";  // {0}: days in a row
  inline static const std::string MY_WORDS_TITLE = "txt_my_words_title";
  inline static const std::string MY_WORDS_DUE_TITLE = "txt_my_words_due_title";
  // {0}: category, {1}: its words solved, {2}: its words.
  inline static const std::string MY_WORDS_GROUP = "txt_my_words_group";
  inline static const std::string MY_WORDS_EMPTY = "txt_my_words_empty";
  inline static const std::string MY_WORDS_NONE_DUE = "txt_my_words_none_due";
  // The quiz screen's top band in a review round. {0}: the round's place, {1}: rounds.
  inline static const std::string REVIEW_ROUND = "txt_review_round";
  // A category's name: this prefix and the word list's folder name ("txt_category_Animals").
  inline static const std::string CATEGORY_PREFIX = "txt_category_";
};
