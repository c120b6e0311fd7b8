#include "game/screens/AnimEvent.h"

#include <cassert>

#include "game/audio/SoundManager.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

void AnimEvent::DestroyParent() {
  // Destroy detaches at once, so a second event in the same frame finds no parent and does nothing.
  if (eng::Object* parent = GetObject().Parent()) parent->Destroy();
}

AnimEvent* AnimEvent::AddCloseClip(eng::Animator* animator) {
  assert(animator &&
         "AddCloseClip needs the panel's Animator: add it with style::PanelAnimator first");
  auto* event = animator->GetObject().AddComponent<AnimEvent>();
  eng::AnimClip close{"Close", CLOSE_DURATION, {1, 1}, {0.85f, 0.85f}, 1, 0, {}};
  close.AddEvent(CLOSE_DURATION, event, &AnimEvent::DestroyParent);
  animator->AddClip(std::move(close));
  animator->AddTransition(Const::ANIM_MENU_CLOSE, true, "Close");
  return event;
}

void AnimEvent::ClosePanel(eng::Animator* animator) {
  Game::instance()->GetSoundManager()->PlayAudioClip(SoundType::CLICK);
  if (animator) animator->SetBool(Const::ANIM_MENU_CLOSE, true);
}
