#pragma once
// The advertising start: once per process (guarded by Game's `_IsAdsInit`) it takes the shared
// reward-event client into Game and asks it to load a rewarded video. Services::Start runs it;
// it holds no state of its own.
#include <string>

class AdsManager {
 public:
  AdsManager() = delete;

  // Does nothing when the set-up has already run in this process.
  static void Start();
  static void RequestRewardBasedVideo();

  // The rewarded-video ad-unit id, a deployment value Services::Setup sets before the first
  // screen opens.
  static void SetRewardedVideoAdUnitId(std::string id);
  static const std::string& RewardedVideoAdUnitId();
  inline static const std::string DEFAULT_REWARDED_VIDEO_AD_UNIT_ID =
      "velmora-tazuline-rewarded-video";
  // The only test device named in the ad request.
  inline static const std::string TEST_DEVICE = "SIMULATOR";
};
