#pragma once
// The desktop demo "video": a full-screen overlay with a five-second countdown and a skip button.
// It reports exactly one outcome per showing through the main-thread queue: finished when the
// countdown ends, skipped when the player skips or the overlay goes away early (a screen load).
#include <functional>
#include <string>

#include "clients/ads/Ads.h"
#include "engine/Object.h"
#include "engine/Ui.h"

class UIDemoAd : public eng::Component {
 public:
  using Done = std::function<void(ads::ShowResult)>;

  // The presenter for ads::DemoVideoPlacement, main thread: opens the overlay; false when no World
  // runs or the overlay template is missing (the placement then reports failed).
  static bool Present(const std::string& placement, Done done);

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnClickSkip();

  float Remaining() const;

  eng::Handle<eng::Label> _TxtCountdown;
  eng::Handle<eng::Object> _Progress;  // a bar whose width follows the time left

  inline static const std::string PREFAB_PATH = "Prefabs/DemoAdOverlay";
  inline static const std::string PREFAB_NAME = "DemoAdOverlay";
  inline static constexpr float DURATION = 5.0f;

 private:
  void Finish(ads::ShowResult result);
  void Refresh();
  Done _Done;
  float _Elapsed = 0;
  float _FullWidth = 0;
  bool _Reported = false;
};
