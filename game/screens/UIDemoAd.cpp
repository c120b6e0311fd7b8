/*
 * Runs a timed overlay and passes its outcome to the callback given to Present. Update adds up
 * frame time until the duration is reached; a skip or an early destruction ends it sooner. These
 * three ends share _Reported, which lets only the first one post a result.
 */
#include "game/screens/UIDemoAd.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/screens/Helper.h"

bool UIDemoAd::Present(const std::string& placement, Done done) {
  eng::World* world = eng::World::CurrentOrNull();
  // When Present returns false, the callback has not been kept and will not be called.
  if (!world) return false;
  eng::Object* overlay = Helper::InstantiatePrefab(PREFAB_PATH, PREFAB_NAME);
  if (!overlay) return false;
  auto* ad = overlay->GetComponent<UIDemoAd>();
  if (!ad) {
    eng::Log::Error("[ads] template '" + PREFAB_PATH + "' has no UIDemoAd on its root");
    overlay->Destroy();
    return false;
  }
  ad->_Done = std::move(done);
  eng::Log::Info("[ads] showing the demo video for placement '" + placement + "'");
  return true;
}

float UIDemoAd::Remaining() const { return std::max(0.0f, DURATION - _Elapsed); }

void UIDemoAd::Start() {
  // Kept before the first Refresh, which overwrites the bar's width.
  if (_Progress) _FullWidth = _Progress->rect.size.x;
  Refresh();
}

void UIDemoAd::Refresh() {
  // Rounded up, so 4.2 seconds left shows 5 and 0 appears only at the end.
  if (_TxtCountdown) _TxtCountdown->text = std::to_string(static_cast<int>(std::ceil(Remaining())));
  if (_Progress) _Progress->rect.size.x = _FullWidth * (Remaining() / DURATION);
}

void UIDemoAd::Update() {
  if (_Reported) return;
  _Elapsed += GetWorld().DeltaTime();
  Refresh();
  // The small tolerance absorbs rounding in the summed frame times.
  if (_Elapsed >= DURATION - 1e-4f) Finish(ads::ShowResult::Finished);
}

void UIDemoAd::OnClickSkip() {
  if (!_Reported) Finish(ads::ShowResult::Skipped);
}

void UIDemoAd::Finish(ads::ShowResult result) {
  // Set before Destroy, so that OnDestroy does not post a second outcome.
  _Reported = true;
  if (_Done) {
    // The outcome reaches the game at the start of the next frame, after the overlay is gone.
    Done done = std::move(_Done);
    GetWorld().Post([done, result] { done(result); });
  }
  GetObject().Destroy();
}

void UIDemoAd::OnDestroy() {
  // Taken away before the end (the screen changed under it): the showing ends as skipped.
  if (!_Reported) {
    _Reported = true;
    if (_Done) {
      Done done = std::move(_Done);
      GetWorld().Post([done] { done(ads::ShowResult::Skipped); });
    }
  }
}
