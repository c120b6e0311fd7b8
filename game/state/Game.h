#pragma once
// The application-wide state: one per process, created on first request and released by the
// process's clean-up (Services::Cleanup). It owns the sound service, the word database and the UI
// text table, the once-per-process set-up flags, the online lists the panels read, the player's
// name and id, and the reward-event ad client.
//
// Threads: everything is main-thread state except `_Username` and `_UserId` (locked snapshots,
// read by the leaderboard's update step on a client thread) and the set-up flags, which client
// callbacks set through the main-thread queue.
#include <memory>
#include <string>
#include <vector>

#include "clients/ads/Ads.h"
#include "game/audio/SoundManager.h"
#include "game/content/DBWord.h"
#include "game/localisation/DBLanguage.h"
#include "game/screens/MoreApps.h"
#include "game/services/Leaderboard.h"
#include "game/state/SharedText.h"

class Game {
 public:
  // The shared instance; built on the first call (sound service, words, texts, "Anonymous").
  static Game* instance();
  // Drops the instance and the class-wide state of the services it owns (the sound service's
  // clips, the surviving music object). Services::Cleanup calls it last, after the clients are
  // closed; the next instance() is a fresh first launch.
  static void Reset();

  SoundManager* GetSoundManager() { return _SoundManager.get(); }
  bool GetIsSoundInit() const { return _IsSoundInit; }
  void SetIsSoundInit(bool value) { _IsSoundInit = value; }
  bool GetAdsInit() const { return _IsAdsInit; }
  void SetAdsInit(bool value) { _IsAdsInit = value; }
  bool GetGPGSInit() const { return _IsGPGSInit; }
  void SetGPGSInit(bool value) { _IsGPGSInit = value; }
  bool GetFirebaseInit() const { return _IsFirebaseInit; }
  void SetFirebaseInit(bool value) { _IsFirebaseInit = value; }

 private:
  Game();
  static std::unique_ptr<Game> instance_;
  std::unique_ptr<SoundManager> _SoundManager;
  bool _IsSoundInit = false;
  bool _IsAdsInit = false;

 public:
  // Set by the advertising set-up; empty until then.
  std::shared_ptr<ads::RewardBasedVideoAd> _RewardBasedVideoAd;

 private:
  bool _IsGPGSInit = false;
  bool _IsFirebaseInit = false;

 public:
  DBWord _DBWord;
  DBLanguage _DBLanguage;
  // Created empty together with `_Leaderboard` when the online service initialises; empty
  // references until then (the panels must not be opened before).
  std::shared_ptr<std::vector<MoreApps>> _MoreApps;
  std::shared_ptr<std::vector<Leaderboard>> _Leaderboard;
  // The player has been told that the store cannot keep their progress (once per session).
  bool _IsSaveProblemTold = false;
  SharedText _Username;
  SharedText _UserId;
};
