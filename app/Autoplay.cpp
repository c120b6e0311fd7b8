#include "app/Autoplay.h"

#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/quiz/UIGameScene.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

bool Autoplay::Press(eng::World& world, eng::Object* o) {
  if (!o || !o->ShownInHierarchy()) return false;
  world.PointerDown(o->CanvasRect().Centre());
  return true;
}

bool Autoplay::Step(eng::World& world) {
  if (played_ >= rounds_) return false;
  if (waitFrames_ > 0) {
    --waitFrames_;
    return true;
  }
  world.Layout();
  if (world.ScreenName() == Const::SCENE_HOME) {
    Press(world, world.Find("BtnPlay"));
    waitFrames_ = 2;
    return true;
  }
  UIGameScene* scene = UIGameScene::Current();
  if (!scene) return true;
  if (!scene->GameEndFlag()) {
    phase_ = Phase::Spell;
    const std::u16string* answer = Game::instance()->_DBWord.GetAnswer(scene->Index());
    eng::Object* tiles = scene->_GuessAnswer.Get();
    if (!answer || !tiles) return false;
    // One press per letter, all in this frame: each press hides its tile before the next one
    // is hit-tested, so a repeated letter takes the next tile that carries it.
    std::vector<bool> used(tiles->ChildCount(), false);
    for (char16_t letter : *answer) {
      std::string text = eng::ToUtf8(std::u16string(1, letter));
      for (size_t t = 0; t < tiles->ChildCount(); ++t) {
        eng::Object* tile = tiles->Child(t);
        auto* label = tile->GetComponentInChildren<eng::Label>();
        if (!used[t] && tile->ShownSelf() && label && label->text == text) {
          used[t] = true;
          Press(world, tile);
          break;
        }
      }
    }
    waitFrames_ = 1;
    return true;
  }
  // Won: report the round, then move on.
  int index = scene->Index();
  const std::u16string* answer = Game::instance()->_DBWord.GetAnswer(index);
  std::fprintf(out_, "round %d %s %d\n", index, answer ? eng::ToUtf8(*answer).c_str() : "",
               world.Prefs().GetInt(Const::KEY_COIN_AMOUNT));
  std::fflush(out_);
  ++played_;
  eng::Object* next = nullptr;
  for (const char* name : {"BtnShareNext", "BtnNext", "BtnNextRateUs"})
    if (eng::Object* o = world.Find(name)) next = o;
  if (next) Press(world, next);
  else scene->OnClickNext();
  waitFrames_ = 1;
  return true;
}
