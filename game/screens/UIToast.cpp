#include "game/screens/UIToast.h"

#include "engine/Sequence.h"
#include "engine/World.h"
#include "game/screens/Helper.h"
#include "game/state/Game.h"

UIToast* UIToast::Show(const std::string& text) {
  eng::World& world = eng::World::Current();
  if (eng::Object* old = world.Find(NAME)) old->Destroy();
  eng::Object* o = Helper::InstantiatePrefab(PREFAB_PATH, NAME);
  UIToast* toast = o ? o->GetComponent<UIToast>() : nullptr;
  if (!toast) {
    if (o) o->Destroy();
    return nullptr;
  }
  if (toast->_TxtToast) {
    Game::instance()->_DBLanguage.SetFont(toast->_TxtToast.Get());
    toast->_TxtToast->lineSpacing = 1.0f;  // one line; Thai needs no extra spacing here
    toast->_TxtToast->text = text;
  }
  o->alpha = 0;
  return toast;
}

void UIToast::Start() {
  eng::Object* self = &GetObject();
  GetWorld().StartSequence(this, eng::Sequence()
                                     .Over(FADE_IN, [self](float k) { self->alpha = k; })
                                     .Wait(STAY)
                                     .Over(FADE_OUT, [self](float k) { self->alpha = 1 - k; })
                                     .Then([self] { self->Destroy(); }));
}
