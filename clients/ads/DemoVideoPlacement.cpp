/*
 * Lets one demo showing run at a time by raising a shared flag before calling the presenter and
 * lowering it when the showing ends or cannot start.
 */
#include "clients/ads/DemoVideoPlacement.h"

#include "engine/Log.h"

namespace ads {

bool DemoVideoPlacement::IsReady(const std::string& placement) {
  return presenter_ && !placement.empty() && !state_->showing.load();
}

void DemoVideoPlacement::Show(const std::string& placement, ShowOptions options) {
  auto callback = std::move(options.resultCallback);
  if (!IsReady(placement)) {
    eng::Log::Info("[ads] placement '" + placement + "' is not ready; nothing shown");
    if (callback) callback(ShowResult::Failed);
    return;
  }
  state_->showing = true;
  // The presenter may report after this placement is destroyed; the weak pointer then skips the
  // flag, and the result callback still runs.
  std::weak_ptr<State> weak = state_;
  auto done = [weak, callback](ShowResult result) {
    if (auto state = weak.lock()) state->showing = false;
    if (callback) callback(result);
  };
  if (!presenter_(placement, done)) {
    state_->showing = false;
    eng::Log::Error("[ads] the demo video for placement '" + placement + "' cannot be shown");
    if (callback) callback(ShowResult::Failed);
  }
}

}  // namespace ads
