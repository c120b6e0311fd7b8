#pragma once
// The platform game-services service: signs the player in once per process and publishes the
// player's display name and id in Game; opens the platform's achievement and leaderboard screens;
// reports achievements and leaderboard scores.
//
// Placed on the home screen; its Awake runs the set-up unless Game's `_IsGPGSInit` is set. The
// class-wide shared instance is a GPGSManager of its own that belongs to no object: the home
// screen's objects are freed when it unloads, and the quiz screen reports later. Its operations use
// no state of the object.
//
// Threads: sign-in and screen callbacks arrive on the client's thread and are posted to the main
// thread of the World that ran the latest set-up; nothing is posted after Shutdown.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "clients/gameservices/GameServices.h"
#include "engine/Object.h"
#include "engine/Prefs.h"

class GPGSManager : public eng::Component {
 public:
  enum class HintKind { RemoveLetter, RevealLetter, SolveQuiz };

  void Awake() override;

  // The service object that ran the set-up; nullptr before it.
  static GPGSManager* instance();
  // The shared instance for callers that must not fail: instance(), or before any set-up a
  // detached one whose calls go to the client all the same.
  static GPGSManager& Shared();

  // Progress 100 for `id`; the outcome is ignored.
  void UnlockAchievement(const std::string& id);
  // `score` widened to 64 bits; the outcome is ignored.
  void AddScoreToLeaderboard(int32_t score, const std::string& leaderboardId);
  // The screen requests go to the client whether or not the player is signed in.
  void ShowAchievementUI();
  void ShowLeaderboardUI();

  // --- Hooks for the quiz screen ---------------------------------------------------------------
  // After a right answer for the word at `index` (0-based): unlocks the level achievements whose
  // count (1, 5, 10, 50) is reached by index + 1, and reports index + 1 to the game's leaderboard.
  static void OnWordSolved(int32_t index);
  // After a paid hint has been applied: the achievement of that hint. The kind is also kept in
  // the store (KEY_HINT_KINDS_USED), so a player who signs in later is given it then.
  static void OnHintUsed(HintKind kind);
  // After every successful sign-in (the start-up one and each new name), on the main thread:
  // reports what the saved progress has earned, the level achievements of the words solved and
  // the hint achievements of the kinds used, and the solved count to the game's leaderboard, so
  // what was played before a name was set is not lost. Reports made while nobody was signed in
  // are forgotten first, since the platform kept none of them.
  static void ReportEarned(eng::IPrefs& prefs);

  // The player set a new name (PlayerName::Change): the player is "Anonymous" until the client,
  // told the name, signs in with it. Unlike the start-up sign-in, this may happen any number of
  // times in a process.
  static void SignInAs(const std::string& name);

  // What the desktop client's presenter should be: shows the screen's contents in the overlay
  // panel on the main thread.
  static gs::Presenter ScreenPresenter();
  // Runs `fn` on the main thread of the World that ran the latest set-up; false (fn dropped) after
  // Shutdown or before any set-up. Any thread.
  static bool PostToMain(std::function<void()> fn);
  // Stops posting to the World. Call before the World is destroyed.
  static void Shutdown();
  // Test-only: forgets the shared instance and what was reported in this process.
  static void ResetForTesting();

 private:
  void InitializeGPGS();
  void GPGSAuthen();
  // Unlocks once per process; the platform keeps an achievement unlocked anyway.
  static void UnlockOnce(const std::string& id);
  static void UnlockLevels(int64_t solved);
  inline static std::set<std::string> _Reported;
};
