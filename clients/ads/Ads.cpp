/*
 * Keeps reward subscriptions, under one mutex per client, and the two process-wide client slots,
 * under one shared mutex. A reward travels from a client's RaiseReward to the handlers added
 * earlier under an owner pointer. Each slot starts with a desktop client made on first use, and
 * installing null puts such a default back.
 */
#include "clients/ads/Ads.h"

#include "clients/ads/DesktopAds.h"
#include "engine/Log.h"

namespace ads {

void RewardBasedVideoAd::AddRewardHandler(const void* owner, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_.emplace_back(owner, std::move(handler));
}

void RewardBasedVideoAd::RemoveRewardHandler(const void* owner) {
  std::lock_guard lock(mutex_);
  // One owner may have added several handlers; all of them go, and an unknown owner changes
  // nothing.
  std::erase_if(handlers_, [owner](auto& h) { return h.first == owner; });
}

size_t RewardBasedVideoAd::HandlerCount() const {
  std::lock_guard lock(mutex_);
  return handlers_.size();
}

void RewardBasedVideoAd::RaiseReward(const Reward& reward) {
  std::vector<std::pair<const void*, Handler>> copy;
  {
    std::lock_guard lock(mutex_);
    copy = handlers_;
  }
  // The handlers run with mutex_ released, because one that adds or removes a subscription locks
  // it again. A handler removed during this loop is still called from the copy.
  for (auto& h : copy) h.second(this, reward);
}

AdRequest BuildRequest(std::vector<std::string> testDevices) { return AdRequest{std::move(testDevices)}; }

void NotReadyPlacement::Show(const std::string& placement, ShowOptions options) {
  eng::Log::Info("[ads] placement '" + placement + "' is not ready; nothing shown");
  if (options.resultCallback) options.resultCallback(ShowResult::Failed);
}

void DesktopRewardBasedVideoAd::LoadAd(const AdRequest& request, const std::string& adUnitId) {
  loads.push_back({request, adUnitId});
  eng::Log::Info("[ads] rewarded video requested for unit " + adUnitId);
}

namespace {
std::mutex g_mutex;
std::shared_ptr<IPlacementClient>& PlacementSlot() {
  static std::shared_ptr<IPlacementClient> p = std::make_shared<NotReadyPlacement>();
  return p;
}
std::shared_ptr<RewardBasedVideoAd>& RewardSlot() {
  static std::shared_ptr<RewardBasedVideoAd> r = std::make_shared<DesktopRewardBasedVideoAd>();
  return r;
}
}  // namespace

IPlacementClient& Placement() {
  std::lock_guard lock(g_mutex);
  return *PlacementSlot();
}
void SetPlacement(std::shared_ptr<IPlacementClient> client) {
  std::lock_guard lock(g_mutex);
  PlacementSlot() = client ? std::move(client) : std::make_shared<NotReadyPlacement>();
}
// The returned shared_ptr keeps the client alive for the caller even if another is installed
// meanwhile.
std::shared_ptr<RewardBasedVideoAd> RewardEventClient() {
  std::lock_guard lock(g_mutex);
  return RewardSlot();
}
void SetRewardEventClient(std::shared_ptr<RewardBasedVideoAd> client) {
  std::lock_guard lock(g_mutex);
  RewardSlot() = client ? std::move(client) : std::make_shared<DesktopRewardBasedVideoAd>();
}

}  // namespace ads
