#pragma once
// The desktop placement client with demo ads switched on: every placement is ready while no
// showing is under way; Show hands the showing to the presenter the game installed (a full-screen
// overlay with a countdown and a skip button), which reports finished or skipped. The result
// callback runs once per showing, on the thread the presenter reports on (the game's main
// thread). With no presenter, or one that cannot show, the showing fails at once.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "clients/ads/Ads.h"

namespace ads {

class DemoVideoPlacement : public IPlacementClient {
 public:
  // Starts a showing; calls `done` exactly once later. Returns false when it cannot show.
  using Presenter =
      std::function<bool(const std::string& placement, std::function<void(ShowResult)> done)>;

  explicit DemoVideoPlacement(Presenter presenter) : presenter_(std::move(presenter)) {}

  bool IsReady(const std::string& placement) override;
  void Show(const std::string& placement, ShowOptions options) override;
  bool Showing() const { return state_->showing.load(); }

 private:
  struct State {
    std::atomic<bool> showing{false};
  };
  Presenter presenter_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace ads
