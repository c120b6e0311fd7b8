#pragma once
// The platform game-services service: signs the player in once per process and publishes the
// player's display name and id in Game; opens the platform's achievement and leaderboard screens;
// reports achievements and leaderboard scores.
//
// Services::Start runs Start once per process, whichever screen comes first. The class-wide shared
// instance is a GPGSManager that belongs to no object; its operations use no state of it.
//
// Threads: sign-in and screen callbacks arrive on the client's thread and are posted to the main
// thread of the World the services started on; nothing is posted after Shutdown.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "clients/gameservices/GameServices.h"
#include "engine/Prefs.h"

namespace eng {
class World;
}

class GPGSManager {
 public:
  enum class HintKind { RemoveLetter, RevealLetter, SolveQuiz };

  // Callbacks go to `world`'s main-thread queue from now on; unless Game's `_IsGPGSInit` is set,
  // the client is set up and the sign-in starts (set at once: there is no second attempt).
  static void Start(eng::World& world);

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
  // Runs `fn` on the main thread of the World the services started on; false (fn dropped) after
  // Shutdown or before Start. Any thread.
  static bool PostToMain(std::function<void()> fn);
  // Stops posting to the World. Call before the World is destroyed.
  static void Shutdown();
  // Forgets the shared instance and what was reported in this process (Services::Cleanup).
  static void Reset();

 private:
  void InitializeGPGS();
  void GPGSAuthen();
  // Unlocks once per process; the platform keeps an achievement unlocked anyway.
  static void UnlockOnce(const std::string& id);
  static void UnlockLevels(int64_t solved);
  inline static std::set<std::string> _Reported;
};
