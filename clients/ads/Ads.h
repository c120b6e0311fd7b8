#pragma once
// The two advertising clients the game talks to: the placement client (is a named placement ready;
// show it and report how the showing ended) and the reward-event client (loads a rewarded video
// and raises a reward event). Both are process-wide shared instances, installed at start-up.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ads {

enum class ShowResult { Failed, Skipped, Finished };

struct ShowOptions {
  std::function<void(ShowResult)> resultCallback;
};

class IPlacementClient {
 public:
  virtual ~IPlacementClient() = default;
  // Answers at once; false also when nothing can be shown.
  virtual bool IsReady(const std::string& placement) = 0;
  // Later calls options.resultCallback once per showing (on the main thread for our clients).
  virtual void Show(const std::string& placement, ShowOptions options) = 0;
};

struct AdRequest {
  std::vector<std::string> testDevices;
};

struct Reward {
  std::string type;
  double amount = 0;
};

// The reward-event client. Handlers are keyed by the object they are bound to, so the owner can
// remove exactly its own subscription.
class RewardBasedVideoAd {
 public:
  using Handler = std::function<void(const void* sender, const Reward& reward)>;
  virtual ~RewardBasedVideoAd() = default;

  virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;

  void AddRewardHandler(const void* owner, Handler handler);
  void RemoveRewardHandler(const void* owner);
  size_t HandlerCount() const;

 protected:
  // Calls every handler (a copy of the list: handlers may unsubscribe).
  void RaiseReward(const Reward& reward);

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<const void*, Handler>> handlers_;
};

// Builds a request for the ad load, e.g. with the test device "SIMULATOR".
AdRequest BuildRequest(std::vector<std::string> testDevices);

// The shared instances. The defaults are the desktop clients of DesktopAds.h.
IPlacementClient& Placement();
void SetPlacement(std::shared_ptr<IPlacementClient> client);
std::shared_ptr<RewardBasedVideoAd> RewardEventClient();
void SetRewardEventClient(std::shared_ptr<RewardBasedVideoAd> client);

}  // namespace ads
