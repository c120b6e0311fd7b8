#pragma once
// Desktop advertising clients. Without demo ads the placement is never ready (the end-of-round
// panel offers sharing instead). The reward-event client records its loads and never fires.
#include <string>
#include <vector>

#include "clients/ads/Ads.h"

namespace ads {

class NotReadyPlacement : public IPlacementClient {
 public:
  bool IsReady(const std::string&) override { return false; }
  void Show(const std::string& placement, ShowOptions options) override;
};

class DesktopRewardBasedVideoAd : public RewardBasedVideoAd {
 public:
  void LoadAd(const AdRequest& request, const std::string& adUnitId) override;
  struct Load {
    AdRequest request;
    std::string adUnitId;
  };
  std::vector<Load> loads;
};

}  // namespace ads
