#pragma once
// The advertising set-up: once per process (guarded by Game's `_IsAdsInit`) it takes the shared
// reward-event client into Game and asks it to load a rewarded video. Placed on the home screen;
// later copies find the flag set and do nothing. Holds no state of its own.
#include <string>

#include "engine/Object.h"

class AdsManager : public eng::Component {
 public:
  void Awake() override;
  void RequestRewardBasedVideo();

  // The object that ran the set-up (empty once its screen is gone).
  inline static eng::Handle<AdsManager> instance;

  // The rewarded-video ad-unit id, a deployment value the app sets from its settings before the
  // first screen opens.
  static void SetRewardedVideoAdUnitId(std::string id);
  static const std::string& RewardedVideoAdUnitId();
  inline static const std::string DEFAULT_REWARDED_VIDEO_AD_UNIT_ID =
      "velmora-tazuline-rewarded-video";
  // The only test device named in the ad request.
  inline static const std::string TEST_DEVICE = "SIMULATOR";

  // Test-only: forgets the recorded instance.
  static void ResetForTesting() { instance.Reset(); }
};
