#include "game/ads/AdsManager.h"

#include "clients/ads/Ads.h"
#include "game/state/Game.h"

namespace {
std::string& AdUnitId() {
  static std::string id = AdsManager::DEFAULT_REWARDED_VIDEO_AD_UNIT_ID;
  return id;
}
}  // namespace

void AdsManager::SetRewardedVideoAdUnitId(std::string id) { AdUnitId() = std::move(id); }
const std::string& AdsManager::RewardedVideoAdUnitId() { return AdUnitId(); }

void AdsManager::Start() {
  Game* game = Game::instance();
  if (game->GetAdsInit()) return;
  RequestRewardBasedVideo();
  game->SetAdsInit(true);
}

void AdsManager::RequestRewardBasedVideo() {
  Game* game = Game::instance();
  game->_RewardBasedVideoAd = ads::RewardEventClient();
  ads::AdRequest request = ads::BuildRequest({TEST_DEVICE});
  // Nothing waits for the load; a failed load is the client's business.
  game->_RewardBasedVideoAd->LoadAd(request, RewardedVideoAdUnitId());
}
