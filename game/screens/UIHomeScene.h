#pragma once
// The home screen's controller: at start it makes sure the sound service is set up (once per
// process), that a first-time player has the starter coins, and that an online leaderboard that
// could not start with the process is tried again; it answers the screen's buttons
// and, where they are switched on, polls the developer keys A, S, D and F, which edit the saved
// progress.
//
// Main thread only. A new one is built with every load of "Home"; it keeps no state of its own.
#include "engine/Object.h"
#include "engine/Ui.h"

class UIHomeScene : public eng::Component {
 public:
  void Start() override;
  void Update() override;

  // The developer keys (A: back to the first word, S: +100 coins, D: ten words on, F: every saved
  // value deleted) act only while switched on: off by default, since one key press would wipe a
  // player's progress. The app switches them on from its settings or command line, before the
  // first screen opens.
  static void SetDeveloperKeys(bool on);
  static bool DeveloperKeys();

  void OnClickPlay();
  void OnClickSettings();
  void OnClickFirebaseLeaderboard();
  void OnClickAchievement();
  void OnClickLeaderboard();
  void OnClickRateUs();
  void OnClickMoreGames();
  // Opens the more-apps panel when the online service has created its list.
  void OnClickMoreApps();
  // My words: every solved word; the review pill: the words due today as review rounds (My words'
  // due list when none is due).
  void OnClickMyWords();
  void OnClickReview();
  // Quits; the only button without a click sound.
  void OnClickExit();

  // The progress row: the coin balance ("X100") and the number of the word Play starts on
  // ("Word 12 / 167"), the words due for review and the daily streak. Refreshed at start and
  // after a developer key.
  // A saved index outside the list reads as the first word (and is logged), as Play reads it.
  void ShowProgress();
  // Every BALANCE_REREAD_FRAMES frames the balance is read again, so coins another window won or
  // spent show; the store's write problem, if any, is told then too.
  void RefreshBalance();

  // The two title lines; their texts come from the screen template and are never looked up.
  eng::Handle<eng::Label> _TxtTitle;
  eng::Handle<eng::Label> _TxtTitle2;
  eng::Handle<eng::Label> _TxtHomeCoins;
  eng::Handle<eng::Label> _TxtHomeWord;
  eng::Handle<eng::Object> _BtnReview;
  eng::Handle<eng::Label> _TxtReview;
  eng::Handle<eng::Label> _TxtStreak;

 private:
  void PollDeveloperKeys();
};
